#pragma once

#include <QChar>
#include <QString>
#include <QVector>

#include <cstdint>

namespace testpeer {

class TestPeer;

namespace cafe {

// One disk of a cafe server: its drive letter is its number's low byte.
struct ServerDisk
{
    QChar letter;
    std::uint32_t disktype = 1; // 4 download disk, 1 game disk
    std::uint64_t sizeMiB = 0;
    std::uint64_t freeMiB = 0;
    QString name; // the volume's name; "E:" (the letter and a colon) when empty
};

// The server's management service answers its live disk figures (command 7,
// querydiskinfo_ack) from these disks.
void serveDisks(TestPeer &server, const QVector<ServerDisk> &disks);
// The disks' tDiskMgr rows in the console's management database, under the
// server's name in capitals as the disk query asks for it.
bool addDiskRows(TestPeer &console, const QString &serverName, const QVector<ServerDisk> &disks,
                 QString *error = nullptr);

} // namespace cafe
} // namespace testpeer
