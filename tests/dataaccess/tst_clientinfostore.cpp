// The diskless client store against a fake cafe through the pooled links.
#include "common/CafeFixture.h"
#include "common/ListCompare.h"
#include "common/Loopback.h"
#include "common/PooledLinks.h"

#include "ClientInfoStore.h"
#include "ReplyProblemLog.h"

#include <QtTest>

#include "WireFormat.h"

#include <atomic>
#include <thread>

using testpeer::Faults;
using testpeer::Request;
using testpeer::Service;

namespace {

// Runs the client store's loads against a fake cafe of one server and checks both the SQL it sends
// and the tables it keeps. Each test writes rows straight into the cafe's diskless database, lets
// the store read them over the pooled links, then looks at the store's copies or at the statements
// the cafe recorded. Faults set on the same service make chosen statements fail or lag, to show
// that a failed load leaves the earlier table in place. The store is one shared instance, so it is
// reset around every test.
const QString kConsole = loopback::address(1);

QString pageStatement(int offset)
{
    // The statement is compared as exact text, so the runs of 16 tabs and the uneven spaces after
    // some commas must match what the store sends.
    const QString tabs(16, QLatin1Char('\t'));
    return QStringLiteral("select MACHINE,mac,ip,mark,gate,dns,dns2,boottype,bootmethod,dhcp,") + tabs +
           QStringLiteral("admin,imageid0,configid0,imageid1,configid1,imageid2,configid2,imageid3,configid3,") + tabs +
           QStringLiteral("ssdimageid,ssdconfigid,ssdrestoreid,ssddeploy,ssdinit,") + tabs +
           QStringLiteral("cachesize,deletewritebackfile,resolutionx,resolutiony,refreshrate,dpiscaling,superimageid,") +
           tabs +
           QStringLiteral("superconfigid,gameserverip,bootserverip,pnpoption, gpuscaling, verticalsync, dynamicrange, "
                          "digitvb, physx,set3ddisplay") +
           tabs + QStringLiteral("from tClient limit 100 offset %1").arg(offset);
}

// The page at offset answered with an error status.
Faults failingPage(int offset)
{
    Faults f;
    const QString needle = QStringLiteral("offset %1").arg(offset);
    // Matching the end of the statement keeps offset 100 from also catching offset 1000, and
    // leaves the count and the other pages to answer normally.
    f.when = [needle](const Request &r) { return r.command == 0x102 && r.sql.endsWith(needle); };
    f.errorStatus = 5;
    f.errorText = QStringLiteral("page failed");
    return f;
}

} // namespace

class TestClientInfoStore : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { PooledLinks::configure(); }
    void init();
    void cleanup();

    void paging_data();
    void paging();
    void exactNames();
    void failedCountKeepsTable();
    void failedPageKeepsTheTable();
    void readersNeverSeeAHalfTable();
    void options();
    void loadTrustsNoCount_data();
    void loadTrustsNoCount();

private:
    void addMachines(int first, int n);
    ClientInfoStore *store() { return ClientInfoStore::instance(); }
    // Holds what the cafe recorded since the last clearRequests(), in the order the tests compare.
    QStringList sent() { return CafeFixture::statements(m_cafe.console(), Service::Diskless); }

    CafeFixture m_cafe;
    PooledLinks m_links;
};

void TestClientInfoStore::init()
{
    ReplyProblemLog::resetForTest();
    store()->resetForTest();
    QString error;
    QVERIFY2(m_cafe.setUp({kConsole}, &error), qPrintable(error));
    QVERIFY(m_links.start());
    // Drops whatever was recorded while the links came up, since paging() compares the whole list
    // of statements.
    m_cafe.console().clearRequests();
}

void TestClientInfoStore::cleanup()
{
    // The links stop while their server still exists; the store is emptied last, so no table
    // reaches the next test.
    m_links.stop();
    m_cafe.tearDown();
    store()->resetForTest();
}

void TestClientInfoStore::addMachines(int first, int n)
{
    // One transaction holds all the rows; with n = 0 it is just begin and commit, which the
    // zero-row case of paging() relies on.
    QString sql = QStringLiteral("begin;");
    for (int i = first; i < first + n; ++i) {
        // The address has its first octet in the low byte: machine 5 gets 0x0500A8C0, that is
        // 192.168.0.5. Boottype and resolutionx are deliberately wider than the values expected
        // back: 258 is 0x102, with low byte 2, and 65536 + 1920 leaves 1920 in the low 16 bits.
        sql += QStringLiteral("insert into tClient (MACHINE, mac, ip, boottype, resolutionx) values "
                              "('PC%1', '00-00-00-00-%2', %3, 258, %4);")
                   .arg(i, 4, 10, QLatin1Char('0'))
                   .arg(i % 100)
                   .arg(0x0000A8C0 + (i << 24))
                   .arg(65536 + 1920);
    }
    QString error;
    // A failure here returns only from this helper; the calling test is marked failed but runs on.
    QVERIFY2(m_cafe.console().exec(Service::Diskless, sql + QStringLiteral("commit;"), &error), qPrintable(error));
}

void TestClientInfoStore::paging_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<int>>("offsets");
    QTest::newRow("0") << 0 << QList<int>{0};
    // A full page does not prove the end: with exactly 100 rows the store must ask again at offset
    // 100 and get nothing, while 250 rows end at offset 200 with a short page of 50.
    QTest::newRow("100") << 100 << QList<int>{0, 100};
    QTest::newRow("101") << 101 << QList<int>{0, 100};
    QTest::newRow("250") << 250 << QList<int>{0, 100, 200};
}

void TestClientInfoStore::paging()
{
    QFETCH(int, count);
    QFETCH(QList<int>, offsets);
    addMachines(0, count);
    store()->load();
    QStringList expected = {QStringLiteral("select count(*) from tClient")};
    for (int offset : offsets)
        expected << pageStatement(offset);
    // load() reads the options after the last client page, so this statement closes the list.
    expected << QStringLiteral("select [name],[value] from tOption");
    COMPARE_LISTS(sent(), expected);
    const ClientInfoMap clients = store()->clients();
    QCOMPARE(clients.size(), count);
    if (count > 0) {
        // The zero-padded names sort in number order, so the first entry is PC0000, built with i =
        // 0.
        const CLIENT_INFO &first = *clients.first();
        QCOMPARE(first.ip, quint32(0x0000A8C0));
        QCOMPARE(first.boottype, quint8(2));
        QCOMPARE(first.resolutionx, quint16(1920));
        QCOMPARE(first.mac, QStringLiteral("00-00-00-00-0"));
    }
}

void TestClientInfoStore::exactNames()
{
    QString error;
    QVERIFY(m_cafe.console().exec(Service::Diskless,
                                  QStringLiteral("insert into tClient (MACHINE, ip) values ('PC1', 1), ('pc1', 2), "
                                                 "('PC1', 3)"),
                                  &error));
    store()->load();
    CLIENT_INFO info;
    bool found = false;
    store()->findClient(QStringLiteral("PC1"), info, found);
    QVERIFY(found);
    QCOMPARE(info.ip, 3u); // the later row replaced the earlier
    store()->findClient(QStringLiteral("pc1"), info, found);
    QVERIFY(found);
    QCOMPARE(info.ip, 2u);
    // Filled beforehand to show that a miss clears the caller's record rather than leaving the
    // previous machine in it.
    info.MACHINE = QStringLiteral("left over");
    store()->findClient(QStringLiteral("Pc1"), info, found);
    QVERIFY(!found);
    QVERIFY(info.MACHINE.isEmpty());
    QCOMPARE(info.ip, 0u);
}

void TestClientInfoStore::failedCountKeepsTable()
{
    addMachines(0, 5);
    store()->load();
    QCOMPARE(store()->clients().size(), 5);
    Faults f;
    f.errorStatus = 2;
    f.errorText = QStringLiteral("locked");
    // Only the count fails; the pages would still answer, so the false result comes from the count
    // alone.
    f.when = [](const Request &r) { return r.sql.contains(QLatin1String("count(*)")); };
    m_cafe.console().setFaults(Service::Diskless, testpeer::PortKind::Db, f);
    QVERIFY(!store()->loadClients());
    QCOMPARE(store()->clients().size(), 5);
}

void TestClientInfoStore::failedPageKeepsTheTable()
{
    // A table missing a page's machines is not put in place of a whole one.
    addMachines(0, 240);
    store()->load();
    QCOMPARE(store()->clients().size(), 240);
    addMachines(240, 10);
    // The first page still succeeds, so a store that published what it had read so far would show
    // 100 machines here instead of the old 240.
    m_cafe.console().setFaults(Service::Diskless, testpeer::PortKind::Db, failingPage(100));
    QVERIFY(!store()->loadClients());
    QCOMPARE(store()->clients().size(), 240);
    m_cafe.console().clearFaults();
    QVERIFY(store()->loadClients());
    QCOMPARE(store()->clients().size(), 250);
}

void TestClientInfoStore::readersNeverSeeAHalfTable()
{
    addMachines(0, 250);
    store()->load();
    // Slow pages keep the reload busy while another thread reads.
    Faults slow;
    // Three pages at 150 ms each keep the reload running for about 450 ms, enough for many reads
    // at 5 ms intervals.
    slow.delayMs = 150;
    slow.when = [](const Request &r) { return r.sql.contains(QLatin1String("offset")); };
    m_cafe.console().setFaults(Service::Diskless, testpeer::PortKind::Db, slow);
    std::atomic<bool> done{false};
    std::thread reload([&] {
        store()->loadClients();
        done = true;
    });
    QSet<int> sizes;
    bool known = true;
    while (!done) {
        sizes.insert(store()->clients().size());
        CLIENT_INFO info;
        bool found = false;
        // PC0249 is on the last page, so it would be the last to appear in a table filled page by
        // page.
        store()->findClient(QStringLiteral("PC0249"), info, found);
        known = known && found;
        QThread::msleep(5);
    }
    // The checks wait until after the join: a failing QCOMPARE returns at once, and destroying a
    // thread that is still joinable ends the program.
    reload.join();
    QCOMPARE(sizes, QSet<int>{250});
    QVERIFY(known);
}

void TestClientInfoStore::options()
{
    QString error;
    QVERIFY(testpeer::cafe::insertRows(m_cafe.console(), int(Service::Diskless), QStringLiteral("tOption"),
                                       {"name", "value"}, {{"a", "1"}, {"a", "2"}, {"b", "3"}}, &error));
    store()->load();
    const OptionMap options = store()->options();
    QCOMPARE(options.size(), size_t(2));
    // For a repeated option name the first row wins, the opposite of the client table, where the
    // later row replaces the earlier.
    QCOMPARE(options.at(QStringLiteral("a")), QStringLiteral("1"));
    Faults f;
    f.errorStatus = 1;
    f.errorText = QStringLiteral("x");
    // With no condition set, the fault applies to every statement on this port, the options query
    // included.
    m_cafe.console().setFaults(Service::Diskless, testpeer::PortKind::Db, f);
    QVERIFY(!store()->loadOptions());
    QCOMPARE(store()->options().size(), size_t(2));
}

void TestClientInfoStore::loadTrustsNoCount_data()
{
    QTest::addColumn<quint32>("count");
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<int>("pagesAsked");
    QTest::addColumn<int>("machines");
    // The claimed 1000 would mean ten pages, but the second page brings only 50 of the 150 rows
    // and ends the reading.
    QTest::newRow("count above the rows") << 1000u << true << 2 << 150;
    QTest::newRow("count of all ones") << 0xFFFFFFFFu << false << 0 << 5;
}

// The reload reads pages until one holds fewer rows than asked, and refuses a
// count that no cafe has (43 million pages), keeping the table it had.
void TestClientInfoStore::loadTrustsNoCount()
{
    QFETCH(quint32, count);
    QFETCH(bool, loaded);
    QFETCH(int, pagesAsked);
    QFETCH(int, machines);
    addMachines(0, 5);
    store()->load();
    QCOMPARE(store()->clients().size(), 5);
    addMachines(5, 145);
    testpeer::TestPeer &console = m_cafe.console();
    // Only the count reply is forged; other statements go to the real database, so the pages hold
    // the true rows.
    console.setHandler(Service::Diskless, testpeer::PortKind::Db, 0x102, [&console, count](const Request &r) {
        if (r.sql != QLatin1String("select count(*) from tClient"))
            return console.sqlReply(Service::Diskless, r.sql);
        QByteArray body;
        testpeer::wire::appendU32(body, 1);
        testpeer::wire::appendU32(body, 1);
        testpeer::wire::appendU32(body, count);
        return testpeer::Reply::plain(body);
    });
    console.clearRequests();
    QCOMPARE(store()->loadClients(), loaded);
    QCOMPARE(store()->clients().size(), machines);
    const QStringList statements = sent();
    // The count statement has no offset, so this filter counts page requests alone.
    QCOMPARE(statements.filter(QStringLiteral(" offset ")).size(), pagesAsked);
}

QTEST_GUILESS_MAIN(TestClientInfoStore)
#include "tst_clientinfostore.moc"
