#pragma once

#include <QMap>
#include <QString>
#include <QtGlobal>

// The words for a game's local state (0, 1, 2) and for a P2P task's status.
// Both tables are built once and only read afterwards.
const QMap<quint32, QString> &LocalStateNames();
const QMap<quint32, QString> &DownloadStateNames();

// The status codes that are not small numbers.
constexpr quint32 kDownloadStatusError = 0xFE000000u;
constexpr quint32 kDownloadStatusDone = 0xFF000000u;
