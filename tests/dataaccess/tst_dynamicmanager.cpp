// Login and the live client data against a fake cafe through the pooled links.
#include "common/Loopback.h"
#include "common/CafeFixture.h"
#include "common/PooledLinks.h"

#include "DynamicManager.h"
#include "LoginResult.h"
#include "ReplyProblemLog.h"

#include "connection/ConfigFile.h"
#include "platform/Event.h"
#include "vdiskless/vdiskless.pb.h"
#include "vservice/vservice.pb.h"

#include <QtTest>

using testpeer::Faults;
using testpeer::Reply;
using testpeer::Request;
using testpeer::Service;
using testpeer::cafe::LiveConnection;

// Needed by the Reply columns of the data-driven tests: Qt Test stores column values in QVariant.
// The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(testpeer::Reply)

namespace {

const QString kConsole = loopback::address(1);
const QString kSecond = loopback::address(2);
// Field 1 announces five bytes and two follow: no message parses from it.
const QByteArray kUnparsable("\x0a\x05" "ab", 4);

// errmsg is filled with a text that must not influence login(): the result comes from loginsuccess
// alone.
Reply loginAck(int loginsuccess)
{
    vn_msg::vservice::com::loginaccount_ack ack;
    ack.set_loginsuccess(loginsuccess);
    ack.set_errmsg("ignored");
    return Reply::message(QByteArray::fromStdString(ack.SerializeAsString()));
}

// The fixed figures are checked again in statisticsOfEveryServer(). totalrecvbytes is above
// 4294967295, the largest 32-bit value, so a narrowing on the way would show.
LiveConnection connection(quint32 clientip, quint32 acceptime, quint32 svrip)
{
    LiveConnection c;
    c.clientip = clientip;
    c.acceptime = acceptime;
    c.svrip = svrip;
    c.sendspeed = 11;
    c.totalrecvbytes = 5000000000ull;
    c.mirrorid = 3;
    return c;
}

} // namespace

// The tests drive the process-wide DynamicManager against two fake servers. Login, the online
// count and the mirrors are answered by the console, while the statistics come from both servers
// and are merged into one table.
class TestDynamicManager : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { PooledLinks::configure(); }
    void init();
    void cleanup();

    void login_data();
    void login();
    void loginWithoutRequestObject();
    void statisticsOfEveryServer();
    void statisticsStopAndFailures();
    void mirrors();
    void maxOnlineCount_data();
    void maxOnlineCount();

private:
    DynamicManager *live() { return DynamicManager::instance(); }

    CafeFixture m_cafe;
    PooledLinks m_links;
};

void TestDynamicManager::init()
{
    ReplyProblemLog::resetForTest();
    live()->resetForTest();
    QString error;
    QVERIFY2(m_cafe.setUp({kConsole, kSecond}, &error), qPrintable(error));
    QVERIFY(m_links.start());
    for (int i = 0; i < m_cafe.size(); ++i)
        m_cafe.peer(i).clearRequests();
}

void TestDynamicManager::cleanup()
{
    m_links.stop();
    m_cafe.tearDown();
    live()->resetForTest();
}

// result is what login() returns, outcome what MapLoginResult() makes of it: 0 becomes 1, -1
// becomes -2, -2 becomes -3, and the other values tried here, 7 and -3, become -1.
void TestDynamicManager::login_data()
{
    QTest::addColumn<Reply>("reply");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("outcome");
    QTest::newRow("accepted") << loginAck(0) << 0 << 1;
    QTest::newRow("remote refused") << loginAck(-1) << -1 << -2;
    QTest::newRow("wrong password") << loginAck(-2) << -2 << -3;
    QTest::newRow("other value") << loginAck(7) << 7 << -1;
    // An empty body parses as a message with its fields at their defaults, so loginsuccess reads 0
    // and the row expects the same pair as for an accepted login.
    QTest::newRow("empty body") << Reply::message(QByteArray()) << 0 << 1;
    // login() returns -3 when it gets no usable acknowledgement; an error status, a reply without
    // a message and a closed connection are not told apart.
    QTest::newRow("error status") << Reply::error(9, QStringLiteral("no")) << -3 << -1;
    QTest::newRow("bare reply") << Reply::bare(0) << -3 << -1;
    QTest::newRow("closed") << Reply::close() << -3 << -1;
}

void TestDynamicManager::login()
{
    QFETCH(Reply, reply);
    QFETCH(int, result);
    QFETCH(int, outcome);
    m_cafe.console().setHandler(Service::Management, testpeer::PortKind::Extern, 13,
                                [reply](const Request &) { return reply; });
    live()->init();
    // The quote and the non-Latin character check that the password travels unescaped as UTF-8; it
    // is read back from the recorded request below.
    QCOMPARE(live()->login(QStringLiteral("pa'ss 密")), result);
    QCOMPARE(MapLoginResult(result), outcome);
    const auto asked = m_cafe.console().requests([](const Request &r) { return r.command == 13; });
    QVERIFY(!asked.isEmpty());
    QCOMPARE(asked[0].flag, 6u);
    vn_msg::vservice::com::loginaccount_req req;
    QVERIFY(req.ParseFromArray(asked[0].message.constData(), asked[0].message.size()));
    QCOMPARE(QString::fromStdString(req.password()), QStringLiteral("pa'ss 密"));
    QVERIFY(req.username().empty());
}

void TestDynamicManager::loginWithoutRequestObject()
{
    // release() takes away what login() and queryMaxOnlineCount() need to ask: they return their
    // failure values, -3 and -1, without sending anything. init() makes login() work again.
    live()->release();
    QCOMPARE(live()->login(QStringLiteral("x")), -3);
    QString text;
    QCOMPARE(live()->queryMaxOnlineCount(text), -1);
    QVERIFY(m_cafe.console().requests([](const Request &r) { return r.command == 13 || r.command == 19; }).isEmpty());
    live()->init();
    m_cafe.console().setHandler(Service::Management, testpeer::PortKind::Extern, 13,
                                [](const Request &) { return loginAck(0); });
    QCOMPARE(live()->login(QStringLiteral("x")), 0);
}

void TestDynamicManager::statisticsOfEveryServer()
{
    testpeer::cafe::serveStatistics(m_cafe.peer(0), 1000, {connection(0x0A01A8C0, 400, 1), connection(0x0B01A8C0, 900, 1)});
    testpeer::cafe::serveStatistics(m_cafe.peer(1), 5000, {connection(0x0A01A8C0, 4000, 2)});
    platform::Event never;
    QVERIFY(live()->refreshClientStatistics(&never));
    StatisticsPtr entry;
    QVERIFY(live()->clientStatistics(0x0A01A8C0, entry));
    QCOMPARE(entry->svrip, 2u); // srv2 is asked after srv1
    // Server time less accept time of the winning entry: 5000 - 4000 = 1000. The entry from srv1
    // would have given 1000 - 400 = 600.
    QCOMPARE(entry->onlineSeconds, 1000u);
    QCOMPARE(entry->sendspeed, 11u);
    QCOMPARE(entry->totalrecvbytes, 5000000000ull);
    QCOMPARE(entry->mirrorid, 3u);
    // The second client is known to srv1 alone and stays in the merged table beside the entry from
    // srv2.
    QVERIFY(live()->hasClientStatistics(0x0B01A8C0));
    QVERIFY(!live()->hasClientStatistics(0x0C01A8C0));
    QVERIFY(!live()->clientStatistics(0x0C01A8C0, entry));
    for (int i = 0; i < 2; ++i) {
        const auto asked = m_cafe.peer(i).requests([](const Request &r) { return r.command == 14; });
        QCOMPARE(asked.size(), 1);
        QVERIFY(asked[0].isBare());
        QCOMPARE(asked[0].portId.service, Service::Diskless);
        QCOMPARE(asked[0].portId.kind, testpeer::PortKind::Extern);
    }
}

// One sequence on a shared table: what a step expects depends on the entries the previous refresh
// left, so the steps cannot be reordered.
void TestDynamicManager::statisticsStopAndFailures()
{
    testpeer::cafe::serveStatistics(m_cafe.peer(0), 10, {connection(1, 0, 1)});
    testpeer::cafe::serveStatistics(m_cafe.peer(1), 10, {connection(2, 0, 2)});
    platform::Event stop;
    QVERIFY(live()->refreshClientStatistics(&stop));
    QVERIFY(live()->hasClientStatistics(1) && live()->hasClientStatistics(2));

    // A failing server keeps its last entries; the others' are published afresh.
    testpeer::cafe::serveStatistics(m_cafe.peer(1), 10, {connection(3, 0, 2)});
    m_cafe.peer(0).setHandler(Service::Diskless, testpeer::PortKind::Extern, 14,
                              [](const Request &) { return Reply::error(2, QStringLiteral("down")); });
    QVERIFY(live()->refreshClientStatistics(&stop));
    QVERIFY(live()->hasClientStatistics(1));
    // srv2 answered this time without client 2, so its old entry is gone; only a server that fails
    // keeps its previous entries.
    QVERIFY(!live()->hasClientStatistics(2));
    QVERIFY(live()->hasClientStatistics(3));

    // So does one whose message does not parse: what it held is no answer.
    m_cafe.peer(0).setHandler(Service::Diskless, testpeer::PortKind::Extern, 14,
                              [](const Request &) { return Reply::message(kUnparsable); });
    QVERIFY(live()->refreshClientStatistics(&stop));
    QVERIFY(live()->hasClientStatistics(1));

    // A malformed reply publishes nothing.
    m_cafe.peer(0).setHandler(Service::Diskless, testpeer::PortKind::Extern, 14,
                              [](const Request &) { return Reply::bare(0); });
    // A reply too short to hold a message fails the whole refresh, unlike an error status or an
    // unparsable message, which still return true; the table of the last good refresh stays.
    QVERIFY(!live()->refreshClientStatistics(&stop));
    QVERIFY(live()->hasClientStatistics(3));

    // A signalled (or missing) stop event asks nobody and publishes an empty table.
    stop.set();
    m_cafe.peer(0).clearRequests();
    m_cafe.peer(1).clearRequests();
    QVERIFY(live()->refreshClientStatistics(&stop));
    QVERIFY(!live()->hasClientStatistics(3));
    QVERIFY(live()->refreshClientStatistics(nullptr));
    QVERIFY(m_cafe.peer(0).requests([](const Request &r) { return r.command == 14; }).isEmpty());
    QVERIFY(m_cafe.peer(1).requests([](const Request &r) { return r.command == 14; }).isEmpty());
}

void TestDynamicManager::mirrors()
{
    // Written ahead of load(), since the start port of a mirror is derived from this setting and
    // its id.
    QVERIFY(WriteConfigInt(ConfigKey::ImageStartPort, 7000));
    vn_msg::vdiskless::com::getallmirrorinfo_ack ack;
    auto *m = ack.add_tmirrorinfo();
    m->set_mirrorid(65535);
    m->set_mirrorname(u8"系统镜像");
    auto *cfg = m->add_vmirrorconfig();
    cfg->set_mirrorconfigid(1);
    // restorenum matches the length of the three parallel lists that follow: ids, update times and
    // names belong together by position.
    cfg->set_restorenum(2);
    cfg->add_restoreid(10);
    cfg->add_restoreid(11);
    cfg->add_rstupdatetime(100);
    cfg->add_rstupdatetime(101);
    cfg->add_restorename("a");
    cfg->add_restorename("b");
    const QByteArray message = QByteArray::fromStdString(ack.SerializeAsString());
    m_cafe.console().setHandler(Service::Diskless, testpeer::PortKind::Extern, 16,
                                [message](const Request &) { return Reply::message(message); });
    live()->load();
    MirrorMap mirrors = live()->mirrors();
    QCOMPARE(mirrors.size(), size_t(1));
    QCOMPARE(mirrors[65535].mirrorname, QStringLiteral("系统镜像"));
    // The port wraps at 16 bits: 7000 + 65535 = 72535, less 65536 leaves 6999. An id of 65535
    // forces this.
    QCOMPARE(mirrors[65535].startport, quint16((7000 + 65535) % 65536));
    QCOMPARE(mirrors[65535].configs[0].restorenames, (QList<QString>{"a", "b"}));
    QVERIFY(m_cafe.peer(1).requests([](const Request &r) { return r.command == 16; }).isEmpty());

    m_cafe.console().setHandler(Service::Diskless, testpeer::PortKind::Extern, 16,
                                [](const Request &) { return Reply::error(1, QStringLiteral("x")); });
    QVERIFY(!live()->loadMirrors());
    // The failed reload leaves the mirrors of the earlier one in place.
    QCOMPARE(live()->mirrors().size(), size_t(1));
}

// text is the error text after the call. The test passes in "before", so that value means the call
// left the text alone.
void TestDynamicManager::maxOnlineCount_data()
{
    QTest::addColumn<Reply>("reply");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("text");
    vn_msg::vservice::com::querymaxonlinecount_ack ack;
    ack.set_onlinecount(88);
    QTest::newRow("count") << Reply::message(QByteArray::fromStdString(ack.SerializeAsString())) << 88 << "before";
    // 2147483648 is one more than an int can hold, so it is turned into the failure value -1
    // instead of a negative count; no text is set for it.
    ack.set_onlinecount(0x80000000u);
    QTest::newRow("2^31") << Reply::message(QByteArray::fromStdString(ack.SerializeAsString())) << -1 << "before";
    // The service's own words are passed on; a missing or unparsable reply gets one fixed text.
    QTest::newRow("error status") << Reply::error(4, QStringLiteral("统计未开启")) << -1 << "统计未开启";
    QTest::newRow("no reply") << Reply::close() << -1 << "执行命令失败.";
    QTest::newRow("unparsable message") << Reply::message(kUnparsable) << -1 << "执行命令失败.";
}

void TestDynamicManager::maxOnlineCount()
{
    QFETCH(Reply, reply);
    QFETCH(int, result);
    QFETCH(QString, text);
    m_cafe.console().setHandler(Service::Management, testpeer::PortKind::Extern, 19,
                                [reply](const Request &) { return reply; });
    QString errorText = QStringLiteral("before");
    QCOMPARE(live()->queryMaxOnlineCount(errorText), result);
    QCOMPARE(errorText, text);
}

QTEST_GUILESS_MAIN(TestDynamicManager)
#include "tst_dynamicmanager.moc"
