/*
 * Pins down the text helpers of CommonUtil: IPv4 addresses, sizes, times, base64, numbers and disk
 * type names. Most cases are rows in a "_data" slot that the slot of the same name checks one at a
 * time against an exact expected text. The cases are independent of each other; only formatTime()
 * touches process-wide state, the time zone, and it puts that back before it compares.
 */
#include "CommonUtil.h"

#include <QTest>

#include <cstdlib>
#include <ctime>
#include <limits>

class TestCommonUtil : public QObject
{
    Q_OBJECT

private slots:
    void ipToString_data()
    {
        QTest::addColumn<quint32>("address");
        QTest::addColumn<QString>("text");

        // The first part sits in the lowest byte: 0x0A01A8C0 holds C0, A8, 01, 0A from the bottom
        // up, which is 192, 168, 1, 10.
        QTest::newRow("first octet in the lowest byte") << quint32(0x0A01A8C0) << "192.168.1.10";
        QTest::newRow("zero") << quint32(0) << "0.0.0.0";
        QTest::newRow("all ones") << quint32(0xFFFFFFFF) << "255.255.255.255";
        QTest::newRow("loopback") << quint32(0x0100007F) << "127.0.0.1";
    }

    void ipToString()
    {
        QFETCH(quint32, address);
        QFETCH(QString, text);
        QCOMPARE(CommonUtil::ipToString(address), text);
    }

    void stringToIp_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<quint32>("address");

        QTest::newRow("dotted") << "192.168.1.10" << quint32(0x0A01A8C0);
        // All bits set is a valid address and must not be taken for an error; refused input gives
        // 0.
        QTest::newRow("all ones") << "255.255.255.255" << quint32(0xFFFFFFFF);
        // Only four plain decimal parts of 0 to 255 name an address; anything else
        // would reach another host.
        QTest::newRow("part above 255") << "1.2.3.300" << quint32(0);
        // Some parsers read a leading zero as octal, where 010 means 8, so the text could name two
        // different hosts.
        QTest::newRow("leading zero") << "192.168.1.010" << quint32(0);
        QTest::newRow("dot first") << ".1.2.3" << quint32(0);
        QTest::newRow("two dots") << "192.168.1" << quint32(0);
        QTest::newRow("empty") << "" << quint32(0);
        QTest::newRow("no dot") << "localhost" << quint32(0);
        QTest::newRow("part that is not a number") << "10.x.0.1" << quint32(0);
        QTest::newRow("empty parts") << "10...1" << quint32(0);
        QTest::newRow("five parts") << "1.2.3.4.5" << quint32(0);
        // The last character is the full-width digit U+FF14. Unicode counts it as a digit, so a
        // test with QChar::isDigit() would let it through.
        QTest::newRow("wide digit") << QStringLiteral("1.2.3.４") << quint32(0);
    }

    void stringToIp()
    {
        QFETCH(QString, text);
        QFETCH(quint32, address);
        QCOMPARE(CommonUtil::stringToIp(text), address);
    }

    void ipRoundTrip()
    {
        const quint32 address = CommonUtil::stringToIp(QStringLiteral("192.168.1.10"));
        QCOMPARE(CommonUtil::ipToString(address), QStringLiteral("192.168.1.10"));
    }

    void formatSize_data()
    {
        QTest::addColumn<quint64>("bytes");
        QTest::addColumn<QString>("text");

        QTest::newRow("0") << quint64(0) << "0.00B";
        QTest::newRow("512") << quint64(512) << "512.00B";
        QTest::newRow("1023") << quint64(1023) << "1023.00B";
        QTest::newRow("1024") << quint64(1024) << "1.00KB";
        QTest::newRow("1536") << quint64(1536) << "1.50KB";
        // 1048575 / 1024 is 1023.999, which rounds to 1024.00. The unit is chosen before rounding,
        // so the text stays in KB and does not become 1.00MB.
        QTest::newRow("1048575") << quint64(1048575) << "1024.00KB";
        QTest::newRow("2^20") << (quint64(1) << 20) << "1.00MB";
        QTest::newRow("100 KB") << quint64(102400) << "100.00KB";
        QTest::newRow("2^30") << (quint64(1) << 30) << "1.00GB";
        // Rounds up within its unit like the KB row above. The shift works on a quint64 because an
        // int has too few bits for 2^40.
        QTest::newRow("2^40 - 1") << ((quint64(1) << 40) - 1) << "1024.00GB";
        QTest::newRow("2^40") << (quint64(1) << 40) << "1.00TB";
        // TB is the last unit, so the number keeps growing: 2^64 / 2^40 = 2^24 = 16777216.
        QTest::newRow("largest") << ~quint64(0) << "16777216.00TB";
    }

    void formatSize()
    {
        QFETCH(quint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(CommonUtil::formatSize(bytes), text);
    }

    void formatTime_data()
    {
        QTest::addColumn<QByteArray>("tz");
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("text");

        // Zero and negative values stand for no time and give empty text, not a date around 1970.
        QTest::newRow("zero") << QByteArray("UTC0") << qint64(0) << "";
        QTest::newRow("negative") << QByteArray("UTC0") << qint64(-5) << "";
        QTest::newRow("two digits from the month on") << QByteArray("UTC0") << qint64(1638349503)
                                                     << "2021/12/01 09:05:03";
        // POSIX zone strings count westward, so CST-8 is eight hours ahead of UTC: 00:05:09 UTC
        // becomes 08:05:09.
        QTest::newRow("local time, not UTC") << QByteArray("CST-8") << qint64(1583539509) << "2020/03/07 08:05:09";
        QTest::newRow("first second") << QByteArray("UTC0") << qint64(1) << "1970/01/01 00:00:01";
        // The year would not fit the int that struct tm has for it; empty text is expected.
        QTest::newRow("beyond any calendar") << QByteArray("UTC0") << std::numeric_limits<qint64>::max() << "";
    }

    void formatTime()
    {
        QFETCH(QByteArray, tz);
        QFETCH(qint64, seconds);
        QFETCH(QString, text);
        // A null result means TZ was not set at all, which is restored differently from a variable
        // set to empty text.
        const QByteArray saved = qgetenv("TZ");
        qputenv("TZ", tz);
        // Makes the C library read TZ again; it is repeated after the restore for the same reason.
        tzset();
        // Kept in a variable because a failing QCOMPARE leaves the function at once. Comparing
        // before the restore would hand the changed zone to the next rows.
        const QString result = CommonUtil::formatTime(seconds);
        if (saved.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", saved);
        tzset();
        QCOMPARE(result, text);
    }

    void base64RoundTrip_data()
    {
        QTest::addColumn<QString>("text");

        QTest::newRow("empty") << "";
        QTest::newRow("ascii") << "password";
        QTest::newRow("one fill character") << "ab";
        QTest::newRow("Chinese") << QStringLiteral("柏岭助手");
        QTest::newRow("characters giving + and /") << QStringLiteral("\u00fb\u00ff\u00bf?>");
        // One character made of two QChars and four UTF-8 bytes; encoding the halves separately
        // would lose it.
        QTest::newRow("surrogate pair") << QStringLiteral("\U0001F600");
    }

    void base64RoundTrip()
    {
        QFETCH(QString, text);
        QCOMPARE(CommonUtil::fromBase64(CommonUtil::toBase64(text)), text);
    }

    void fromBase64_data()
    {
        QTest::addColumn<QString>("encoded");
        QTest::addColumn<QString>("decoded");

        QTest::newRow("standard") << "YWJj" << "abc";
        QTest::newRow("padded") << "YWI=" << "ab";
        // Dropping the blank, the line break and the asterisk leaves YWJj, the standard row above.
        QTest::newRow("characters outside the alphabet skipped") << "Y W\nJ*j" << "abc";
        // Decodes to the bytes 61 00 62; the text stops at the zero, so the b is lost.
        QTest::newRow("decoded text ends at a zero byte") << "YQBi" << "a";
        // ZGVm alone would decode to def, so its absence shows that reading stopped at the zero
        // character.
        QTest::newRow("input ends at a zero character") << QStringLiteral("YWJj") + QChar(0) + "ZGVm" << "abc";
        QTest::newRow("nothing decodes") << "***" << "";
    }

    void fromBase64()
    {
        QFETCH(QString, encoded);
        QFETCH(QString, decoded);
        QCOMPARE(CommonUtil::fromBase64(encoded), decoded);
    }

    void toBase64IsStandard()
    {
        QCOMPARE(CommonUtil::toBase64(QStringLiteral("ab")), QStringLiteral("YWI="));
        // The text is encoded as UTF-8, here C3 BB C3 BF. Taken as Latin-1 the bytes would be FB
        // FF and the result +/8=.
        QCOMPARE(CommonUtil::toBase64(QStringLiteral("\u00fb\u00ff")), QStringLiteral("w7vDvw=="));
    }

    void numbers()
    {
        QCOMPARE(CommonUtil::formatFloat(3.14159f), QStringLiteral("3.14"));
        // A float holds this value exactly, and the text must not switch to exponent form.
        QCOMPARE(CommonUtil::formatFloat(1234567.0f), QStringLiteral("1234567.00"));
        // The largest 32-bit value; passing through a signed int would print -1.
        QCOMPARE(CommonUtil::formatUInt(4294967295u), QStringLiteral("4294967295"));
        QCOMPARE(CommonUtil::formatUInt(0), QStringLiteral("0"));
    }

    void diskTypeNames()
    {
        const CommonUtil util;
        QCOMPARE(util.diskTypeName(0), QStringLiteral("未定义"));
        QCOMPARE(util.diskTypeName(1), QStringLiteral("游戏盘"));
        QCOMPARE(util.diskTypeName(2), QStringLiteral("回写盘"));
        QCOMPARE(util.diskTypeName(3), QStringLiteral("镜像盘"));
        QCOMPARE(util.diskTypeName(4), QStringLiteral("下载盘"));
        // The first number past the known types gives empty text.
        QCOMPARE(util.diskTypeName(5), QString());
    }
};

QTEST_GUILESS_MAIN(TestCommonUtil)
#include "tst_commonutil.moc"
