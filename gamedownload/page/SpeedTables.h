#pragma once

#include <QMap>
#include <QString>

// The download speed limits the settings offer, from bytes per second to
// their text, in ascending order: the fibre table with "不限速" (0) and
// sixteen limits up to 20MB/S, the ADSL table with the four up to 400KB/S.
const QMap<int, QString> &SpeedLimitNames();
const QMap<int, QString> &SpeedLimitNamesShort();
