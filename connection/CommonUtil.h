#pragma once

#include <QMap>
#include <QString>

// Text conversions shared by the connection layer and the pages. Made as a
// temporary where needed; only diskTypeName uses the object, every other
// operation can be called on the class as well.
//
// IPv4 addresses are 32-bit values with the first octet of the dotted form in
// the lowest byte (the inet_addr form).
class CommonUtil
{
public:
    CommonUtil();

    // "未定义", "游戏盘", "回写盘", "镜像盘", "下载盘" for the types 0 to 4; empty otherwise.
    QString diskTypeName(int diskType) const;

    // serverip of section config, "127.0.0.1" when missing.
    static QString serverIp();

    // The version this build was made with, "%d.%d.%d.%d"; "0.0.0.0" when unknown.
    static QString appVersion();

    static QString toBase64(const QString &text);

    // The UTF-8 text the Base64 encodes, up to its first zero byte; characters
    // outside the alphabet are skipped; empty when nothing decodes.
    static QString fromBase64(const QString &text);

    static QString formatFloat(float value);
    static QString formatUInt(quint32 value);

    // Two decimals of a single-precision value and a unit: 512.00B, 1.50KB, 1.00TB.
    static QString formatSize(quint64 bytes);

    // Local time as yyyy/MM/dd hh:mm:ss; empty for 0, negative or unconvertible values.
    static QString formatTime(qint64 secondsSince1970);

    static QString ipToString(quint32 address);

    // The address of strict dotted text (platform::parseIPv4: four decimal parts
    // of 0 to 255, no leading zeros); 0 for any other text.
    static quint32 stringToIp(const QString &text);

private:
    QMap<int, QString> m_diskTypes;
};
