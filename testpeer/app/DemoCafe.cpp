/*
 * Derives the names, addresses and online state of the demo machines from a zero-based index and
 * the cafe's size, with no stored list. Indexes fall into three blocks in this order: online,
 * recently offline, long offline.
 */
#include "DemoCafe.h"

#include <algorithm>

QString DemoCafe::serverName(int server)
{
    return QStringLiteral("SERVER%1").arg(server + 1);
}

QString DemoCafe::machineName(int machine)
{
    return QStringLiteral("PC%1").arg(machine + 1, 3, 10, QLatin1Char('0'));
}

std::uint32_t DemoCafe::machineAddress(int machine)
{
    // Machine 149 ends in .10.160; machine 240 starts the next third octet at .11.11.
    const std::uint32_t third = 10 + std::uint32_t(machine / 240);
    const std::uint32_t fourth = 11 + std::uint32_t(machine % 240);
    return 192u | (168u << 8) | (third << 16) | (fourth << 24);
}

QString DemoCafe::machineMac(int machine)
{
    return QStringLiteral("00-E0-4C-68-%1-%2")
        .arg((machine >> 8) & 0xff, 2, 16, QLatin1Char('0'))
        .arg(machine & 0xff, 2, 16, QLatin1Char('0'))
        .toUpper();
}

int DemoCafe::onlineCount() const
{
    // Rounded up, so that a cafe of one machine has it online.
    return std::min(machines, (machines * 8 + 24) / 25); // 48 of 150
}

int DemoCafe::offlineRecentlyCount() const
{
    return std::min(machines - onlineCount(), machines * 14 / 25); // 84 of 150
}

qint64 DemoCafe::offlineTime(int machine) const
{
    if (machine < onlineCount())
        return now - 600;
    if (machine < onlineCount() + offlineRecentlyCount())
        return now - 3600 * (1 + (machine * 7) % 40); // 1 to 40 hours
    return now - 86400 * (3 + (machine * 5) % 18);     // 3 to 20 days
}
