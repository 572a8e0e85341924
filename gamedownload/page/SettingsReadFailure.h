#pragma once

#include <QString>

class QLabel;

// The message of a download-settings read that failed (result -1: no reply or
// an unreadable one; 1: an error status, with the server's text): what could
// not be read, the cause, and that nothing can be saved until it is read, since
// the form would otherwise offer made-up values as the stored ones.
QString settingsReadFailureText(const QString &what, int result, const QString &errorText);

// Shows such a message in the label, in the colour of a failure.
void showSettingsReadFailure(QLabel *label, const QString &text);
