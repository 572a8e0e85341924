/*
 * Converts values of the connection layer to display text and back: sizes, times, numbers, Base64
 * and IPv4 addresses. The conversions are static and keep no state; only the disk type names live
 * in the object, filled by the constructor and just read afterwards. Input that cannot be
 * converted gives an empty text or 0, not an error.
 */
#include "CommonUtil.h"

#include "ConfigFile.h"
#include "platform/IPv4.h"

#include <QByteArray>
#include <QStringList>

#include <ctime>

#ifndef BL_APP_VERSION
#define BL_APP_VERSION ""
#endif

CommonUtil::CommonUtil()
{
    m_diskTypes.insert(0, QStringLiteral("未定义"));
    m_diskTypes.insert(1, QStringLiteral("游戏盘"));
    m_diskTypes.insert(2, QStringLiteral("回写盘"));
    m_diskTypes.insert(3, QStringLiteral("镜像盘"));
    m_diskTypes.insert(4, QStringLiteral("下载盘"));
}

QString CommonUtil::diskTypeName(int diskType) const
{
    return m_diskTypes.value(diskType);
}

QString CommonUtil::serverIp()
{
    return ReadConfigString(ConfigKey::ServerIp, kConfigTextUnits);
}

QString CommonUtil::appVersion()
{
    // Linux executables carry no version resource: the build stamps its version.
    const QStringList parts = QString::fromLatin1(BL_APP_VERSION).split(QLatin1Char('.'));
    int numbers[4] = {0, 0, 0, 0};
    for (int i = 0; i < 4 && i < parts.size(); ++i)
        numbers[i] = parts.at(i).toInt();
    return QString::asprintf("%d.%d.%d.%d", numbers[0], numbers[1], numbers[2], numbers[3]);
}

QString CommonUtil::toBase64(const QString &text)
{
    return QString::fromLatin1(text.toUtf8().toBase64());
}

QString CommonUtil::fromBase64(const QString &text)
{
    QByteArray encoded = text.toUtf8();
    // Cut before decoding: the decoder skips characters outside the alphabet, so it would step
    // over the zero and decode what follows it.
    const int zero = encoded.indexOf('\0');
    if (zero >= 0)
        encoded.truncate(zero);
    QByteArray decoded = QByteArray::fromBase64(encoded);
    const int end = decoded.indexOf('\0');
    if (end >= 0)
        decoded.truncate(end);
    return QString::fromUtf8(decoded);
}

QString CommonUtil::formatFloat(float value)
{
    return QString::asprintf("%.2f", static_cast<double>(value));
}

QString CommonUtil::formatUInt(quint32 value)
{
    return QString::number(value);
}

QString CommonUtil::formatSize(quint64 bytes)
{
    static const struct
    {
        quint64 limit;
        float divisor;
        const char *unit;
    } kUnits[] = {
        {1ull << 10, 1.0f, "B"},
        {1ull << 20, 1024.0f, "KB"},
        {1ull << 30, 1048576.0f, "MB"},
        {1ull << 40, 1073741824.0f, "GB"},
    };
    const float value = static_cast<float>(bytes);
    for (const auto &u : kUnits) {
        // Compared as integers, so float rounding cannot pick the wrong unit: 1536 is below 1 <<
        // 20 and gives "1.50KB". The printed number may still round up to the next step: 1048575
        // gives "1024.00KB".
        if (bytes < u.limit)
            return QString::asprintf("%.2f%s", static_cast<double>(value / u.divisor), u.unit);
    }
    return QString::asprintf("%.2fTB", static_cast<double>(value / 1099511627776.0f));
}

QString CommonUtil::formatTime(qint64 secondsSince1970)
{
    if (secondsSince1970 <= 0)
        return QString();
    const time_t seconds = static_cast<time_t>(secondsSince1970);
    struct tm local {};
    // The reentrant form fills the local struct, so threads formatting at once do not share a
    // result.
    if (!localtime_r(&seconds, &local))
        return QString();
    return QString::asprintf("%d/%02d/%02d %02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                             local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
}

QString CommonUtil::ipToString(quint32 address)
{
    return platform::formatIPv4(address);
}

quint32 CommonUtil::stringToIp(const QString &text)
{
    quint32 address = 0;
    return platform::parseIPv4(text, &address) ? address : 0;
}
