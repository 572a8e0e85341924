#pragma once

#include <QString>
#include <QVector>

#include <cstdint>
#include <functional>

namespace testpeer {
class TestPeer;
}

// The demo cafe as the seeding functions see it: its servers (peers[0] is the
// console server), its number of client machines and the time it was seeded.
// The names and addresses here are the ones every area's demo rows use, so
// that a machine of one table is the same machine in the next.
struct DemoCafe
{
    static constexpr int kDefaultMachines = 150;
    // 192.168.10.11 on, 240 machines per /24: up to 192.168.254.250.
    static constexpr int kMaxMachines = 245 * 240;

    QVector<testpeer::TestPeer *> peers;
    int machines = kDefaultMachines;
    qint64 now = 0; // seconds since the epoch
    // Milliseconds; the download queues move on by it (the steady clock when empty).
    std::function<std::int64_t()> queueClockMs;

    testpeer::TestPeer &console() const { return *peers.front(); }

    // "SERVER1", "SERVER2", ...
    static QString serverName(int server);
    // "PC001" ... "PC999", then "PC1000" ...
    static QString machineName(int machine);
    // A distinct private address per machine, inet_addr form; table values only,
    // nothing connects to them.
    static std::uint32_t machineAddress(int machine);
    static QString machineMac(int machine);

    // About a third online, most of the rest offline for less than 48 hours,
    // the last eighth offline for days; the machines in that order.
    int onlineCount() const;
    int offlineRecentlyCount() const;
    bool isOnline(int machine) const { return machine < onlineCount(); }
    // Online machines: ten minutes ago; offline ones: their last time online.
    qint64 offlineTime(int machine) const;
};
