/*
 * Holds two fixed tables from a speed limit in bytes per second to its text. Each is built at the
 * first call and handed out by const reference, so callers share one copy.
 */
#include "SpeedTables.h"

const QMap<int, QString> &SpeedLimitNames()
{
    // The units count in 1024s: 100KB/S is 100 * 1024 = 102400, 2MB/S is 2 * 1048576 = 2097152.
    // QMap sorts by key, whatever the order here.
    static const QMap<int, QString> names = {
        {0, QStringLiteral("不限速")},          {102400, QStringLiteral("100KB/S")},
        {204800, QStringLiteral("200KB/S")},    {307200, QStringLiteral("300KB/S")},
        {409600, QStringLiteral("400KB/S")},    {512000, QStringLiteral("500KB/S")},
        {614400, QStringLiteral("600KB/S")},    {819200, QStringLiteral("800KB/S")},
        {1048576, QStringLiteral("1MB/S")},     {2097152, QStringLiteral("2MB/S")},
        {3145728, QStringLiteral("3MB/S")},     {4194304, QStringLiteral("4MB/S")},
        {5242880, QStringLiteral("5MB/S")},     {8388608, QStringLiteral("8MB/S")},
        {10485760, QStringLiteral("10MB/S")},   {20971520, QStringLiteral("20MB/S")},
    };
    return names;
}

const QMap<int, QString> &SpeedLimitNamesShort()
{
    // Without a 0 entry, so this table has no text for "no limit".
    static const QMap<int, QString> names = {
        {102400, QStringLiteral("100KB/S")},
        {204800, QStringLiteral("200KB/S")},
        {307200, QStringLiteral("300KB/S")},
        {409600, QStringLiteral("400KB/S")},
    };
    return names;
}
