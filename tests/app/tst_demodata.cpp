// The demo cafe: what the seeding puts into the console's tables, and the
// hand-written login messages of the demo console against the real schema.
#include "DemoData.h"
#include "DemoLogin.h"
#include "TestPeer.h"

#include "vservice/vservice.pb.h"

#include <QDateTime>
#include <QtTest>

#include <memory>

using testpeer::Service;
using testpeer::TestPeer;

class TestDemoData : public QObject
{
    Q_OBJECT

private slots:
    void seeding();
    void loginRequestPassword_data();
    void loginRequestPassword();
    void loginAck_data();
    void loginAck();
};

void TestDemoData::seeding()
{
    // Not started: the databases alone are seeded and read.
    std::vector<std::unique_ptr<TestPeer>> peers;
    QVector<TestPeer *> list;
    for (const char *address : {"127.10.5.1", "127.10.5.2", "127.10.5.3"}) {
        peers.push_back(std::make_unique<TestPeer>(QString::fromLatin1(address)));
        list << peers.back().get();
    }
    QString error;
    QVERIFY2(seedDemoData(list, &error), qPrintable(error));
    TestPeer &console = *peers.front();
    const qint64 now = QDateTime::currentSecsSinceEpoch();

    auto number = [&console](Service service, const QString &sql) {
        const auto rows = console.query(service, sql);
        return rows.isEmpty() ? -1 : rows.first().value(0).toLongLong();
    };
    QCOMPARE(number(Service::Management, QStringLiteral("select count(*) from tClient")), 150);
    QCOMPARE(number(Service::Management, QStringLiteral("select count(*) from tPcHdInfo")), 150);
    QCOMPARE(number(Service::Diskless, QStringLiteral("select count(*) from tClient")), 150);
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
    QVERIFY(number(Service::Management, offline.arg(QStringLiteral(">")).arg(now - 172800)) > 0);
    QVERIFY(number(Service::Management, offline.arg(QStringLiteral("<")).arg(now - 172800)) > 0);
    QVERIFY(number(Service::Management, QStringLiteral("select count(*) from tClient where onlineat=1")) > 0);
}

void TestDemoData::loginRequestPassword_data()
{
    QTest::addColumn<QString>("username");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("modify");

    QTest::newRow("password only") << QString() << QStringLiteral("demo1234") << false;
    QTest::newRow("all fields") << QStringLiteral("admin") << QStringLiteral("密码'x") << true;
    QTest::newRow("empty") << QString() << QString() << false;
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

    QCOMPARE(::loginRequestPassword(message), password.toUtf8());
    // A cut message gives no password rather than part of one.
    QVERIFY(::loginRequestPassword(message.left(message.size() - 1)).isEmpty());
}

void TestDemoData::loginAck_data()
{
    QTest::addColumn<int>("value");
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

QTEST_MAIN(TestDemoData)
#include "tst_demodata.moc"
