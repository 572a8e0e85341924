// The client definition tables: their sizes, keys without gaps, and the rows
// whose values are easy to get wrong.
#include "monitor/ClientDefinitions.h"

#include <QtEndian>
#include <QtTest>

namespace {

// Walks the map in its own iteration order, so it needs one that yields keys ascending. The size
// is compared first, because the walk alone would pass a table that merely stops early. With first
// 1 and count 4, only the keys 1, 2, 3, 4 pass.
template <typename Map>
bool keysFrom(const Map &map, int first, int count)
{
    if (int(map.size()) != count)
        return false;
    int key = first;
    for (const auto &entry : map) {
        if (entry.first != key++)
            return false;
    }
    return true;
}

} // namespace

class TestClientDefinitions : public QObject
{
    Q_OBJECT

private slots:
    void clientColumns_data();
    void clientColumns();
    void cacheSizes();
    void subnetMasksInByteOrder();
    void smallTables();
};

void TestClientDefinitions::clientColumns_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("title");
    // The flags are compared as whole numbers: AlignCenter includes vertical centring, while the
    // left and right rows expect the horizontal flag alone.
    QTest::addColumn<int>("alignment");
    QTest::addColumn<bool>("flag");
    QTest::addColumn<int>("width");
    QTest::newRow("0") << 0 << QStringLiteral("名称") << int(Qt::AlignCenter) << true << 100;
    QTest::newRow("6") << 6 << QStringLiteral("启动方式") << int(Qt::AlignLeft) << false << 80;
    QTest::newRow("17") << 17 << QStringLiteral("内存缓存") << int(Qt::AlignRight) << false << 60;
    QTest::newRow("21") << 21 << QStringLiteral("网卡速率") << int(Qt::AlignLeft) << true << 70;
    QTest::newRow("36") << 36 << QStringLiteral("下线时间") << int(Qt::AlignLeft) << false << 130;
}

void TestClientDefinitions::clientColumns()
{
    QFETCH(int, key);
    QFETCH(QString, title);
    QFETCH(int, alignment);
    QFETCH(bool, flag);
    QFETCH(int, width);
    // A failed QVERIFY returns from the test, so the lookup below runs only when keys 0 to 36 are
    // all there.
    QVERIFY(keysFrom(g_clientColumns, 0, 37));
    const ColumnRecord &column = g_clientColumns.at(key);
    QCOMPARE(column.title, title);
    QCOMPARE(column.alignment, alignment);
    QCOMPARE(column.flag, flag);
    QCOMPARE(column.width, width);
}

void TestClientDefinitions::cacheSizes()
{
    QVERIFY(keysFrom(g_cacheSizeOptions, 0, 18));
    // The key is a position, not the size: key 0 holds 1, key 2 holds 2 and key 16 holds 7268.
    const auto row = [](int key) { return g_cacheSizeOptions.at(key); };
    QCOMPARE(row(0).text, QStringLiteral("自动"));
    QCOMPARE(row(0).value, QVariant(1u));
    QCOMPARE(row(2).value, QVariant(2u));
    QCOMPARE(row(16).text, QStringLiteral("7268MB"));
    QCOMPARE(row(16).value, QVariant(7268u));
    QCOMPARE(row(17).text, QStringLiteral("8192MB"));
    QCOMPARE(row(17).value, QVariant(8192u));
}

// Each value's bytes, lowest first, are the octets of the mask as written.
void TestClientDefinitions::subnetMasksInByteOrder()
{
    QVERIFY(keysFrom(g_subnetMaskOptions, 0, 9));
    for (const auto &entry : g_subnetMaskOptions) {
        const QString text = entry.second.text;
        // The type is checked by itself because toUInt() would also convert other types, such as
        // an int.
        QCOMPARE(entry.second.value.userType(), int(QMetaType::UInt));
        uchar bytes[4];
        // Writes the lowest byte first on any host, so 16777215 (0x00FFFFFF) gives 255, 255, 255,
        // 0.
        qToLittleEndian(entry.second.value.toUInt(), bytes);
        const QStringList octets = text.left(text.indexOf(QLatin1Char('('))).split(QLatin1Char('.'));
        // Guards the indexing of octets in the loop below.
        QCOMPARE(octets.size(), 4);
        for (int i = 0; i < 4; ++i)
            QCOMPARE(int(bytes[i]), octets[i].toInt());
    }
    QCOMPARE(g_subnetMaskOptions.at(0).value.toUInt(), 16777215u);
    QCOMPARE(g_subnetMaskOptions.at(7).text, QStringLiteral("255.255.128.0(32776台)"));
    QCOMPARE(g_subnetMaskOptions.at(8).value.toUInt(), 65535u);
}

void TestClientDefinitions::smallTables()
{
    QCOMPARE(g_allClientNode, QStringLiteral("all_client_node"));
    QCOMPARE(g_allStartSvrNode, QStringLiteral("all_start_svr_node"));
    // These keys start at 1, not 0.
    QVERIFY(keysFrom(g_ssdInitCommands, 1, 4));
    QCOMPARE(g_ssdInitCommands.at(4).command, QStringLiteral("ssd_cancelSddProtect"));
    // The same text at the same key holds true here and false in g_enableDisableOptions, so the
    // two tables can't be swapped.
    QCOMPARE(g_defaultDisableOptions.at(1).text, QStringLiteral("禁用"));
    QCOMPARE(g_defaultDisableOptions.at(1).value, QVariant(true));
    QCOMPARE(g_enableDisableOptions.at(1).text, QStringLiteral("禁用"));
    QCOMPARE(g_enableDisableOptions.at(1).value, QVariant(false));
    QCOMPARE(g_bootModeOptions.at(2).value, QVariant(2));
    QCOMPARE(g_osNames.value(QStringLiteral("10.0_x64")), QStringLiteral("Win10_64"));
    QCOMPARE(g_osNames.size(), 4);
    QCOMPARE(adTypeName(5), QStringLiteral("进程类型"));
    QCOMPARE(adTypeName(14), QStringLiteral("驱动类型"));
    // A type without a name gives an empty string.
    QCOMPARE(adTypeName(15), QString());
}

// No application object is created, so a test added here can't rely on one.
QTEST_APPLESS_MAIN(TestClientDefinitions)
#include "tst_clientdefinitions.moc"
