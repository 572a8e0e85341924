#pragma once

#include <QString>

// The title of the login dialog and the main window, by which a second start
// finds the window to bring forward.
inline QString assistantWindowTitle()
{
    return QStringLiteral("柏岭助手");
}

// Restores (from minimized or maximized), raises and activates the first
// visible top-level widget with this title. False when there is none.
bool bringWindowForward(const QString &title);
