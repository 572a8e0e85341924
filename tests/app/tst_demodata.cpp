// The demo cafe: what the seeding puts into the console's tables, the answers
// to the program's message requests read by the program's own readers, and the
// hand-written login messages of the demo console against the real schema.
#include "DemoData.h"
#include "DemoLogin.h"
#include "TestPeer.h"

#include "common/Loopback.h"

#include "connection/MessagePacket.h"
#include "connection/SocketPrimitives.h"
#include "dataaccess/DbServiceReplies.h"
#include "dataaccess/DiskQueries.h"
#include "dataaccess/DynamicReplies.h"
#include "vservice/vservice.pb.h"

#include <QDateTime>
#include <QSet>
#include <QtTest>

#include <memory>

using testpeer::Service;
using testpeer::TestPeer;

// Checks the demo cafe in two ways: by reading the seeded databases directly through TestPeer's
// query, and by asking running peers over sockets as a client would. Every test that needs a peer
// builds its own and calls seedDemoData before looking at anything; only messageAnswers starts its
// peers. The two login tests need no peer, because they set the hand-written code against the
// generated protobuf classes, one in each direction. Slots with a _data partner run once for each
// of its rows, and no state passes from one slot to the next.
class TestDemoData : public QObject
{
    Q_OBJECT

private slots:
    void seeding();
    void machines_data();
    void machines();
    void messageAnswers();
    void loginRequestPassword_data();
    void loginRequestPassword();
    void loginAck_data();
    void loginAck();
};

void TestDemoData::seeding()
{
    // Not started: the databases alone are seeded and read.
    std::vector<std::unique_ptr<TestPeer>> peers;
    // The list borrows from peers, which owns the objects. Its pointers stay valid while the
    // vector grows, since only the unique_ptrs move.
    QVector<TestPeer *> list;
    for (const char *address : {"127.10.5.1", "127.10.5.2", "127.10.5.3"}) {
        peers.push_back(std::make_unique<TestPeer>(QString::fromLatin1(address)));
        list << peers.back().get();
    }
    QString error;
    QVERIFY2(seedDemoData(list, &error), qPrintable(error));
    TestPeer &console = *peers.front();
    const qint64 now = QDateTime::currentSecsSinceEpoch();

    // No row at all gives -1, so an empty result cannot pass for a count of 0.
    auto number = [&console](Service service, const QString &sql) {
        const auto rows = console.query(service, sql);
        return rows.isEmpty() ? -1 : rows.first().value(0).toLongLong();
    };
    QCOMPARE(number(Service::Management, QStringLiteral("select count(*) from tClient")), 150);
    QCOMPARE(number(Service::Management, QStringLiteral("select count(*) from tPcHdInfo")), 150);
    QCOMPARE(number(Service::Diskless, QStringLiteral("select count(*) from tClient")), 150);
    // One row for each of the three peers handed to the seeding.
    QCOMPARE(number(Service::Management, QStringLiteral("select count(*) from tServer")), 3);
    QCOMPARE(number(Service::Management, QStringLiteral("select count(*) from tIpMgr")), 3);
    // The ad log: every named type, and one process path as long as a reply cell may be.
    QCOMPARE(number(Service::SecurityCentre,
                    QStringLiteral("select count(distinct type) from tAdRadarLog where type between 5 and 14")),
             10);
    QCOMPARE(number(Service::SecurityCentre, QStringLiteral("select max(length(processpath)) from tAdRadarLog")), 259);
    const auto userId = console.query(Service::Management, QStringLiteral("select value from tOption where name='userid'"));
    QCOMPARE(userId.size(), 1);
    QVERIFY(!userId.first().value(0).toString().isEmpty());
    // Offline for less than 48 hours and for days, both present.
    const QString offline = QStringLiteral("select count(*) from tClient where onlineat=0 and offlinetime %1 %2");
    // The cutoff is 48 hours of 3600 seconds before now: with now at 1700172800 it is 1700000000.
    // The first arg fills in the operator and the second the cutoff, so this query finds the
    // recent machines and the next one the older ones.
    QVERIFY(number(Service::Management, offline.arg(QStringLiteral(">")).arg(now - 172800)) > 0);
    QVERIFY(number(Service::Management, offline.arg(QStringLiteral("<")).arg(now - 172800)) > 0);
    QVERIFY(number(Service::Management, QStringLiteral("select count(*) from tClient where onlineat=1")) > 0);
}

void TestDemoData::machines_data()
{
    QTest::addColumn<int>("machines");
    // One machine is the smallest count accepted and must still be online. 2000 machines cannot
    // fit into one /24 network, so the third octet has to change as well.
    QTest::newRow("one") << 1;
    QTest::newRow("default") << 150;
    QTest::newRow("scale run") << 2000;
}

void TestDemoData::machines()
{
    QFETCH(int, machines);
    TestPeer console(QStringLiteral("127.10.5.1"));
    QString error;
    QVERIFY2(seedDemoData({&console}, machines, &error), qPrintable(error));

    const auto count = [&console](Service service, const char *sql) {
        const auto rows = console.query(service, QString::fromLatin1(sql));
        return rows.isEmpty() ? -1 : rows.first().value(0).toLongLong();
    };
    QCOMPARE(count(Service::Management, "select count(*) from tClient"), machines);
    // Together with the plain count above, this proves that no machine name occurs twice.
    QCOMPARE(count(Service::Management, "select count(distinct MACHINE) from tClient"), machines);
    QCOMPARE(count(Service::Management, "select count(*) from tPcHdInfo"), machines);
    QCOMPARE(count(Service::Diskless, "select count(distinct ip) from tClient"), machines);
    QVERIFY(count(Service::Management, "select count(*) from tClient where onlineat=1") >= 1);

    // Every address a usable host address of 192.168.x.0/24: no network or broadcast address.
    const auto ips = console.query(Service::Diskless, QStringLiteral("select ip from tClient"));
    for (const QVariantList &row : ips) {
        const quint32 ip = quint32(row.value(0).toLongLong());
        QCOMPARE(ip & 0xFFFFu, 192u | (168u << 8));
        const quint32 last = ip >> 24;
        QVERIFY2(last >= 1 && last <= 254, qPrintable(QString::number(last)));
    }

    // The range's end, and counts beyond it refused.
    QCOMPARE(DemoCafe::machineAddress(DemoCafe::kMaxMachines - 1), 192u | (168u << 8) | (254u << 16) | (250u << 24));
    TestPeer unused(QStringLiteral("127.10.5.2"));
    QVERIFY(!seedDemoData({&unused}, 0, &error));
    QVERIFY(!seedDemoData({&unused}, DemoCafe::kMaxMachines + 1, &error));
    QVERIFY(error.contains(QString::number(DemoCafe::kMaxMachines)));
    // The machine count is valid here, so only the number of games can cause the refusal.
    QVERIFY(!seedDemoData({&unused}, 1, DemoCafe::kMaxGames + 1, &error));
    QVERIFY(error.contains(QString::number(DemoCafe::kMaxGames)));
}

void TestDemoData::messageAnswers()
{
    // Free ports: the cafe is started and asked as the program asks it.
    testpeer::PeerConfig config(loopback::address(1));
    config.setAllPorts(0);
    TestPeer console(config);
    config.address = loopback::address(2);
    TestPeer second(config);
    QString error;
    QVERIFY2(seedDemoData({&console, &second}, &error), qPrintable(error));
    QVERIFY2(console.start(&error), qPrintable(error));
    QVERIFY2(second.start(&error), qPrintable(error));

    // Each request uses a connection of its own. A failed connection or exchange gives an empty
    // array, which the readers' checks then have to catch. A good reply comes back as the whole
    // 65536-byte buffer, zeros after the data included, so its size says nothing about the
    // packet's length.
    const auto ask = [](TestPeer &peer, Service service, quint32 command) {
        const int s = ConnectHost(peer.address(), peer.port(service, testpeer::PortKind::Extern), 5);
        if (s == -1)
            return QByteArray();
        const QByteArray request = BuildBareRequest(command);
        QByteArray reply(65536, '\0');
        const int r = SendRecvPacket(s, request.constData(), request.size(), reply.data(), reply.size(), 4);
        // CloseSocket takes a pointer, hence the copy of the const s. Closing comes before the
        // result is looked at, so a failed exchange leaves no socket open.
        int closing = s;
        CloseSocket(&closing);
        return r == 0 ? reply : QByteArray();
    };

    MirrorMap images;
    QVERIFY(dynamicreplies::ReadMirrors(ask(console, Service::Diskless, dynamicreplies::kMirrorsCommand), images));
    QCOMPARE(int(images.size()), 2);
    for (const auto &image : images) {
        QVERIFY(!image.second.mirrorname.isEmpty());
        QCOMPARE(quint32(image.second.configs.size()), image.second.confignum);
        QVERIFY(!image.second.configs.first().restorenames.isEmpty());
    }

    // Each server reports its own disks: the game disk D: and the download disk E:.
    QSet<quint64> freeSizes;
    for (TestPeer *peer : {&console, &second}) {
        // A new map for each server, so the second one's disks cannot be hidden by the first
        // one's.
        DiskMap disks;
        QCOMPARE(diskqueries::ReadDiskInfo(ask(*peer, Service::Management, diskqueries::kDiskInfoCommand), disks,
                                           error),
                 0);
        QCOMPARE(disks.keys(), (QList<quint32>{'D', 'E'}));
        QVERIFY(disks.value('D').diskfreesize < disks.value('D').disksize);
        freeSizes.insert(disks.value('D').diskfreesize);
    }
    // Equal sizes would fall together in the set, so 2 means the servers did not both report the
    // same free space.
    QCOMPARE(freeSizes.size(), 2);

    // Both maps outlive the loop, so the replies of both servers go into them before the sizes are
    // compared.
    StatisticsMap live;
    OnlineMap online;
    for (TestPeer *peer : {&console, &second}) {
        QVERIFY(dynamicreplies::ReadStatistics(ask(*peer, Service::Diskless, dynamicreplies::kStatisticsCommand), live));
        QVERIFY(dbservicereplies::ReadOnlineMachines(
            ask(*peer, Service::Management, dbservicereplies::kOnlineCommand), online));
    }
    QCOMPARE(int(live.size()), online.size());
    // Rules out a match of two empty maps.
    QVERIFY(online.size() > 0);

    const int maxOnline =
        dynamicreplies::ReadMaxOnlineCount(ask(console, Service::Management, dynamicreplies::kMaxOnlineCommand), error);
    QVERIFY2(maxOnline >= online.size(), qPrintable(QString::number(maxOnline)));
}

void TestDemoData::loginRequestPassword_data()
{
    QTest::addColumn<QString>("username");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("modify");

    QTest::newRow("password only") << QString() << QStringLiteral("demo1234") << false;
    // The password has four characters but eight bytes in UTF-8, so a length counted in characters
    // would cut it short.
    QTest::newRow("all fields") << QStringLiteral("admin") << QStringLiteral("密码'x") << true;
    QTest::newRow("empty") << QString() << QString() << false;
    // A length of 300 no longer fits one varint byte; protobuf writes it as AC 02.
    QTest::newRow("long") << QString() << QString(300, QLatin1Char('p')) << false;
}

void TestDemoData::loginRequestPassword()
{
    QFETCH(QString, username);
    QFETCH(QString, password);
    QFETCH(bool, modify);
    vn_msg::vservice::com::loginaccount_req req;
    req.set_username(username.toStdString());
    req.set_password(password.toStdString());
    req.set_modifypassword(modify);
    const QByteArray message = QByteArray::fromStdString(req.SerializeAsString());

    // The leading :: reaches the free function, which this slot of the same name would otherwise
    // hide.
    QCOMPARE(::loginRequestPassword(message), password.toUtf8());
    // A cut message gives no password rather than part of one.
    QVERIFY(::loginRequestPassword(message.left(message.size() - 1)).isEmpty());
}

void TestDemoData::loginAck_data()
{
    QTest::addColumn<int>("value");
    // An unset protobuf number normally reads as 0, so it is the other rows that prove the value
    // is really sent, sign included.
    QTest::newRow("accepted") << 0;
    QTest::newRow("remote refused") << -1;
    QTest::newRow("wrong password") << -2;
    QTest::newRow("positive") << 7;
}

void TestDemoData::loginAck()
{
    QFETCH(int, value);
    const QByteArray bytes = loginAckMessage(value);
    vn_msg::vservice::com::loginaccount_ack ack;
    QVERIFY(ack.ParseFromArray(bytes.constData(), bytes.size()));
    QCOMPARE(ack.loginsuccess(), value);
}

// Supplies main with an application object and runs the slots. The moc include below is needed
// because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestDemoData)
#include "tst_demodata.moc"
