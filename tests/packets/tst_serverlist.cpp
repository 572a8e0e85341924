// Reading the console server's tIpMgr reply into the server list.

#include "ByteWriter.h"

#include "connection/ServerList.h"

#include <QtTest>

namespace {
// The fields stand in the order reply() writes them, which is also the column order of the
// statement tested below. The test rows fill them by position, so moving a field here shifts their
// values.
struct Row
{
    QString server;
    quint32 ip;
    QString mac;
    quint32 mask;
    quint32 enabled;
};

// rowCount and columns are written as given and not compared with rows. A test can therefore
// announce 3 rows and send 2, or announce 3 columns in front of rows that still carry five values.
QByteArray reply(const QVector<Row> &rows, quint32 rowCount, quint32 columns = 5)
{
    ByteWriter w;
    w.header(0x102).u32(rowCount).u32(columns);
    for (const Row &r : rows)
        w.text(r.server).u32(r.ip).text(r.mac).u32(r.mask).u32(r.enabled);
    return w.bytes();
}

QByteArray reply(const QVector<Row> &rows)
{
    return reply(rows, quint32(rows.size()));
}

// One line per address, in the list's order: "server|ip|mac|mask|enabled".
QString describe(const ServerList &list)
{
    QStringList lines;
    for (const auto &entry : list) {
        for (const ServerAddress &a : entry.second) {
            // Address and mask are padded to 8 hex digits, so ip 7 prints as 00000007, and an
            // empty mac leaves two bars side by side.
            lines << QStringLiteral("%1|%2|%3|%4|%5")
                         .arg(entry.first)
                         .arg(a.ip, 8, 16, QLatin1Char('0'))
                         .arg(a.mac)
                         .arg(a.mask, 8, 16, QLatin1Char('0'))
                         .arg(a.enabled);
            // The map key and the name stored in the address must agree. A mismatch adds a line
            // that none of the expected texts contains, so the comparison fails.
            if (a.server != entry.first)
                lines << QStringLiteral("!name %1 under %2").arg(a.server, entry.first);
        }
    }
    return lines.join(QLatin1Char('\n'));
}

// This is describe() of the entry that parse() puts in beforehand. Neither mac nor mask is set
// there, so the text relies on a new ServerAddress having an empty mac and a mask of 0.
const QString kPrevious = QStringLiteral("previous|0a000001||00000000|1");
} // namespace

class TestServerList : public QObject
{
    Q_OBJECT

private slots:
    void statement();
    void parse_data();
    void parse();
};

void TestServerList::statement()
{
    QCOMPARE(ServerListStatement(),
             QStringLiteral("select [server],[ip],[mac],[mask],[enabled] from [tIpMgr]"));
    QCOMPARE(ServerListStatement().size(), 57);
}

void TestServerList::parse_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("list");   // expected description; kPrevious when untouched

    const quint32 mask = 0x00FFFFFF;   // 255.255.255.0 in inet_addr form
    QTest::newRow("one row")
        << reply({{"SVR1", 0x0A01A8C0, "00-0C-29-AA-BB-CC", mask, 1}}) << 0
        << "SVR1|0a01a8c0|00-0C-29-AA-BB-CC|00ffffff|1";
    // Server and ip together identify an address. The second row differs in mac, mask and enabled,
    // yet it must neither add an entry nor change the first.
    QTest::newRow("same server and ip twice: the first row stays")
        << reply({{"SVR1", 0x0A01A8C0, "first", mask, 1}, {"SVR1", 0x0A01A8C0, "second", 0, 0}})
        << 0 << "SVR1|0a01a8c0|first|00ffffff|1";
    QTest::newRow("same ip on two servers")
        << reply({{"B", 7, "", 0, 1}, {"A", 7, "", 0, 0}}) << 0 << "A|00000007||00000000|0\n"
                                                                   "B|00000007||00000000|1";
    // As a signed number 0x80000001 would be negative and come first; here it has to come last.
    QTest::newRow("ips ordered as unsigned numbers")
        << reply({{"S", 0x80000001, "", 0, 1}, {"S", 2, "", 0, 1}, {"S", 0x0100007F, "", 0, 0}})
        << 0 << "S|00000002||00000000|1\nS|0100007f||00000000|0\nS|80000001||00000000|1";
    // Case-sensitive, by UTF-16 units: 'B' < 'a' < U+1F600 (0xD83D...) < U+FF21.
    QTest::newRow("names ordered by UTF-16 units")
        << reply({{QString::fromUtf8("\xEF\xBC\xA1"), 1, "", 0, 1},
                  {QString::fromUtf8("\xF0\x9F\x98\x80"), 2, "", 0, 1},
                  {"a", 3, "", 0, 1},
                  {"B", 4, "", 0, 1}})
        << 0
        << QString::fromUtf8("B|00000004||00000000|1\na|00000003||00000000|1\n"
                             "\xF0\x9F\x98\x80|00000002||00000000|1\n"
                             "\xEF\xBC\xA1|00000001||00000000|1");
    QTest::newRow("name of 63 units, mac of 17")
        << reply({{QString(63, 'n'), 1, QString(17, 'm'), 0, 1}}) << 0
        << QString(63, 'n') + "|00000001|" + QString(17, 'm') + "|00000000|1";

    // One unit above the length that the previous row still gets through. From here on the rows
    // expect -2 and an unchanged list.
    QTest::newRow("name of 64 units") << reply({{QString(64, 'n'), 1, "", 0, 1}}) << -2 << kPrevious;
    QTest::newRow("mac of 18 units") << reply({{"S", 1, QString(18, 'm'), 0, 1}}) << -2 << kPrevious;
    QTest::newRow("status not 0")
        << ByteWriter().header(0x102, 1).text("invalid object name").bytes() << -2 << kPrevious;
    QTest::newRow("no rows") << reply({}, 0) << -2 << kPrevious;
    QTest::newRow("negative row count")
        << reply({{"S", 1, "", 0, 1}}, 0x80000000u) << -2 << kPrevious;
    QTest::newRow("3 columns") << reply({{"S", 1, "", 0, 1}}, 1, 3) << -2 << kPrevious;
    QTest::newRow("6 columns") << reply({{"S", 1, "", 0, 1}}, 1, 6) << -2 << kPrevious;
    QTest::newRow("too short for the counts")
        << ByteWriter().header(0x102).u32(1).bytes() << -2 << kPrevious;
    QTest::newRow("header only") << ByteWriter().header(0x102).bytes() << -2 << kPrevious;
    QTest::newRow("nothing") << QByteArray() << -2 << kPrevious;
    // Both rows that were sent are complete, but neither may reach the list when the announced
    // third is absent.
    QTest::newRow("more rows announced than sent")
        << reply({{"S", 1, "", 0, 1}, {"T", 2, "", 0, 1}}, 3) << -2 << kPrevious;
    // Cutting 3 bytes leaves a single byte of the last enabled value.
    QTest::newRow("breaks off inside a row")
        << reply({{"S", 1, "", 0, 1}, {"T", 2, "mac", 0, 1}}).chopped(3) << -2 << kPrevious;
}

void TestServerList::parse()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, result);
    QFETCH(QString, list);

    // The list starts with one entry so that both outcomes show: on 0 it must have been replaced
    // by the parsed rows, and on -2 it must be all that is there.
    ServerList servers;
    ServerAddress previous;
    previous.ip = 0x0A000001;
    previous.server = QStringLiteral("previous");
    previous.enabled = 1;
    servers[previous.server].insert(previous);

    const auto exact = exactCopy(bytes, bytes.size());
    QCOMPARE(ParseServerList(exact.get(), size_t(bytes.size()), servers), result);
    QCOMPARE(describe(servers), list);
}

QTEST_GUILESS_MAIN(TestServerList)
#include "tst_serverlist.moc"
