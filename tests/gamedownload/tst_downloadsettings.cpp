// The download settings in the game manager's tOption and tSpeedLimit,
// against a fake server on loopback.
#include "GameCafe.h"

#include "common/Loopback.h"

#include "gamedownload/data/SrcDataAccess.h"

#include <QtTest>

using PeerPort = testpeer::PortKind;
using testpeer::Request;
using testpeer::Service;

namespace {

const QString kConsole = loopback::address(1);

// The SQL texts the peer received for the game manager. The tests compare their order and wording
// as well as the resulting rows.
QStringList sqlFrom(testpeer::TestPeer &peer)
{
    return CafeFixture::statements(peer, Service::GameManager);
}

} // namespace

// Every test, and every data row, gets a new cafe from init. Tables, recorded requests and faults
// therefore never carry over, and a test can count statements from zero.
class TestDownloadSettings : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void emptyOptionTable();
    void optionValues_data();
    void optionValues();
    void optionValueLimit();
    void setOptionUpdatesOrInserts();
    void setP2PSettingsInOrder();
    void speedLimitsRead();
    void speedLimitsWritten_data();
    void speedLimitsWritten();
    void speedLimitHourRefused();
    void speedLimitConnectionLost();

private:
    GameCafe m_cafe;
};

void TestDownloadSettings::init()
{
    QString error;
    QVERIFY2(m_cafe.setUp({kConsole}, &error), qPrintable(error));
}

// Runs after a failed test too, so the next init does not meet a cafe that is still up.
void TestDownloadSettings::cleanup()
{
    m_cafe.tearDown();
}

// Options without a row leave the caller's fields as they were, which is why these start with
// unusual values. Only the task count gets a row, with 3, and even then the field keeps its 4.
void TestDownloadSettings::emptyOptionTable()
{
    SrcDataAccess access;
    P2PSettings s;
    s.p2ptasknum = 4;
    s.p2pfibermode = 1;
    s.p2pdspeed = 99;
    s.enablep2ptimespeed = true;
    QCOMPARE(access.getP2PSettings(s), 0);
    QCOMPARE(s.p2ptasknum, 4);
    QCOMPARE(s.p2pfibermode, 1);
    QCOMPARE(s.p2pdspeed, 99);
    QVERIFY(s.enablep2ptimespeed);
    const QVector<QVariantList> rows =
        m_cafe.console().query(Service::GameManager, QStringLiteral("select name,value from tOption"));
    QCOMPARE(rows, (QVector<QVariantList>{{QStringLiteral("p2ptasknum"), QStringLiteral("3")}}));
    // The read comes first, then a lookup of the missing option, then its insert. The other three
    // options cause no statement.
    QCOMPARE(sqlFrom(m_cafe.console()),
             (QStringList{QStringLiteral("select name,value from tOption"),
                          QStringLiteral("select * from tOption where name='p2ptasknum'"),
                          QStringLiteral("insert into tOption (name,value) values ('p2ptasknum','3')")}));
}

void TestDownloadSettings::optionValues_data()
{
    QTest::addColumn<QString>("tasks");
    QTest::addColumn<QString>("timeSpeed");
    QTest::addColumn<int>("taskNum");
    QTest::addColumn<bool>("enabled");
    // Text without leading digits counts as 0, and a number other than 0 turns the switch on, not
    // just 1.
    QTest::newRow("abc and 2") << QStringLiteral("abc") << QStringLiteral("2") << 0 << true;
    QTest::newRow("5 and 0") << QStringLiteral("5") << QStringLiteral("0") << 5 << false;
    // Blanks in front are skipped and reading stops at the first character that is no digit: " 4x"
    // gives 4, while "no" gives 0 and so false.
    QTest::newRow("leading digits") << QStringLiteral(" 4x") << QStringLiteral("no") << 4 << false;
}

void TestDownloadSettings::optionValues()
{
    QFETCH(QString, tasks);
    QFETCH(QString, timeSpeed);
    QFETCH(int, taskNum);
    QFETCH(bool, enabled);
    QString error;
    QVERIFY2(testpeer::gamemgr::addOptions(m_cafe.console(),
                                           {{QStringLiteral("p2ptasknum"), tasks},
                                            {QStringLiteral("p2pfibermode"), QStringLiteral("1")},
                                            {QStringLiteral("p2pdspeed"), QStringLiteral("2048000")},
                                            {QStringLiteral("enablep2ptimespeed"), timeSpeed},
                                            {QStringLiteral("p2pfibermode"), QStringLiteral("0")}},
                                           &error),
             qPrintable(error));
    SrcDataAccess access;
    P2PSettings s;
    // Starts with the opposite of the expected value, so the check passes only if the switch was
    // really read.
    s.enablep2ptimespeed = !enabled;
    QCOMPARE(access.getP2PSettings(s), 0);
    QCOMPARE(s.p2ptasknum, taskNum);
    QCOMPARE(s.p2pfibermode, 0); // the later row wins
    QCOMPARE(s.p2pdspeed, 2048000);
    QCOMPARE(s.enablep2ptimespeed, enabled);
    QCOMPARE(sqlFrom(m_cafe.console()).size(), 1); // nothing written
}

// A value of 1039 characters is still read. One more makes the whole load fail with -1 instead of
// returning a shortened value.
void TestDownloadSettings::optionValueLimit()
{
    QString error;
    QVERIFY2(testpeer::gamemgr::addOptions(
                 m_cafe.console(), {{QStringLiteral("long"), QString(1039, QLatin1Char('x'))}}, &error),
             qPrintable(error));
    SrcDataAccess access;
    QMap<QString, QString> options;
    QCOMPARE(access.loadOptions(options), 0);
    QCOMPARE(options.value(QStringLiteral("long")).size(), 1039);
    // Lengthens the stored value by one character, to 1040.
    QVERIFY(m_cafe.console().exec(Service::GameManager,
                                  QStringLiteral("update tOption set value = value || 'x'"), &error));
    options.clear();
    QCOMPARE(access.loadOptions(options), -1);
}

void TestDownloadSettings::setOptionUpdatesOrInserts()
{
    SrcDataAccess access;
    QCOMPARE(access.setOption(QStringLiteral("p2pdspeed"), QStringLiteral("100")), 0);
    QCOMPARE(access.setOption(QStringLiteral("p2pdspeed"), QStringLiteral("200")), 0);
    // Quotes in the name and in the value have to be escaped in the SQL; the rows read back below
    // show both unchanged.
    QCOMPARE(access.setOption(QStringLiteral("it's"), QStringLiteral("a'b")), 0);
    const QVector<QVariantList> rows = m_cafe.console().query(
        Service::GameManager, QStringLiteral("select name,value from tOption order by name"));
    QCOMPARE(rows,
             (QVector<QVariantList>{{QStringLiteral("it's"), QStringLiteral("a'b")},
                                    {QStringLiteral("p2pdspeed"), QStringLiteral("200")}}));
    // Each call sends a lookup and then a write. Statement 3 is therefore the write of the second
    // call, which found the row and updates it.
    QCOMPARE(sqlFrom(m_cafe.console()).at(3),
             QStringLiteral("update tOption set value='200' where name='p2pdspeed'"));

    // A refused write is reported.
    testpeer::Faults f;
    f.errorStatus = 3;
    f.errorText = QStringLiteral("只读");
    // Only the update is refused. The lookup before it still succeeds, so the 1 returned comes
    // from the write.
    f.when = [](const Request &r) { return r.sql.startsWith(QLatin1String("update")); };
    m_cafe.console().setFaults(Service::GameManager, PeerPort::Db, f);
    QCOMPARE(access.setOption(QStringLiteral("p2pdspeed"), QStringLiteral("300")), 1);
}

void TestDownloadSettings::setP2PSettingsInOrder()
{
    SrcDataAccess access;
    P2PSettings s;
    s.p2ptasknum = 2;
    s.p2pfibermode = 1;
    s.p2pdspeed = 512000;
    s.enablep2ptimespeed = true;
    QCOMPARE(access.setP2PSettings(s), 0);
    QStringList writes;
    // Skips the lookups, leaving the inserts in the order they were sent.
    for (const QString &sql : sqlFrom(m_cafe.console())) {
        if (sql.startsWith(QLatin1String("insert")))
            writes << sql;
    }
    QCOMPARE(
        writes,
        (QStringList{QStringLiteral("insert into tOption (name,value) values ('p2ptasknum','2')"),
                     QStringLiteral("insert into tOption (name,value) values ('p2pfibermode','1')"),
                     QStringLiteral("insert into tOption (name,value) values ('p2pdspeed','512000')"),
                     QStringLiteral("insert into tOption (name,value) values ('enablep2ptimespeed','1')")}));

    // The first failure ends the writing.
    testpeer::Faults f;
    f.errorStatus = 3;
    // Matches every statement that names the second option, its lookup included.
    f.when = [](const Request &r) { return r.sql.contains(QLatin1String("p2pfibermode")); };
    m_cafe.console().setFaults(Service::GameManager, PeerPort::Db, f);
    // The first save has already sent p2pdspeed, so the record has to be emptied before its
    // absence can mean anything.
    m_cafe.console().clearRequests();
    QCOMPARE(access.setP2PSettings(s), 1);
    // The speed comes after the fiber mode in the order, so it must not have been sent at all.
    QVERIFY(!sqlFrom(m_cafe.console()).join(QLatin1Char('|')).contains(QLatin1String("p2pdspeed")));
}

void TestDownloadSettings::speedLimitsRead()
{
    QVector<QVariantList> rows;
    for (int h = 0; h <= 5; ++h)
        rows.append({h, h % 2, 1000 * h});
    // The day has hours 0 to 23, so this row has no place in it. The read has to pass over it and
    // still return 0.
    rows.append({24, 1, 77});
    rows.append({3, 0, 333}); // a later row of the same hour wins
    QString error;
    QVERIFY2(testpeer::gamemgr::addSpeedLimits(m_cafe.console(), rows, &error), qPrintable(error));
    SrcDataAccess access;
    SpeedLimitDay day;
    // Fills each hour with a value no row contains, so hours the table does not mention can be
    // recognised afterwards.
    for (SpeedLimitRecord &hour : day)
        hour = {true, 42};
    QCOMPARE(access.getSpeedLimits(day), 0);
    QCOMPARE(day[1].enableupdate, true);
    QCOMPARE(day[1].speed, 1000);
    QCOMPARE(day[2].enableupdate, false);
    // The first row for hour 3 says 3000; the one added last replaces it.
    QCOMPARE(day[3].speed, 333);
    for (int h = 6; h < 24; ++h) {
        QVERIFY(day[h].enableupdate);
        QCOMPARE(day[h].speed, 42);
    }
}

void TestDownloadSettings::speedLimitsWritten_data()
{
    QTest::addColumn<bool>("full");
    QTest::newRow("empty table: inserts") << false;
    QTest::newRow("full table: updates") << true;
}

void TestDownloadSettings::speedLimitsWritten()
{
    QFETCH(bool, full);
    QString error;
    // With all 24 rows present, each hour has to be updated in place. The row count at the end
    // would show an insert made instead.
    if (full) {
        QVector<QVariantList> rows;
        for (int h = 0; h < 24; ++h)
            rows.append({h, 0, 0});
        QVERIFY2(testpeer::gamemgr::addSpeedLimits(m_cafe.console(), rows, &error), qPrintable(error));
    }
    SpeedLimitDay day;
    // Gives each hour its own speed, so values stored under the wrong hour would be noticed.
    for (int h = 0; h < 24; ++h)
        day[h] = {h >= 8, 1024 * h};
    SrcDataAccess access;
    QCOMPARE(access.setSpeedLimits(day), 0);
    const QStringList sent = sqlFrom(m_cafe.console());
    // Two statements for each of the 24 hours: a lookup and a write.
    QCOMPARE(sent.size(), 48);
    for (int h = 0; h < 24; ++h) {
        // Even positions hold the lookups and odd ones the writes: hour 9 is found at 18 and 19.
        QCOMPARE(sent[2 * h], QStringLiteral("select * from tSpeedLimit where TIMES=%1").arg(h));
        // The numbered markers let one chain of arguments fill both texts, although the hour
        // stands last in the update and first in the insert.
        const QString write = full
            ? QStringLiteral("update tSpeedLimit set enableupdate=%2,speed=%3 where TIMES=%1")
            : QStringLiteral("insert into tSpeedLimit (TIMES,enableupdate,speed) values (%1,%2,%3)");
        QCOMPARE(sent[2 * h + 1], write.arg(h).arg(h >= 8 ? 1 : 0).arg(1024 * h));
    }
    const QVector<QVariantList> rows = m_cafe.console().query(
        Service::GameManager,
        QStringLiteral("select TIMES,enableupdate,speed from tSpeedLimit order by TIMES"));
    QCOMPARE(rows.size(), 24);
    QCOMPARE(rows[9], (QVariantList{9, 1, 9216}));
}

// A refused hour does not end the writing, unlike a refused option in setP2PSettings. The lookup
// for hour 7 fails, that hour gets no write, and the others go on.
void TestDownloadSettings::speedLimitHourRefused()
{
    testpeer::Faults f;
    f.errorStatus = 8;
    f.when = [](const Request &r) {
        return r.sql == QLatin1String("select * from tSpeedLimit where TIMES=7");
    };
    m_cafe.console().setFaults(Service::GameManager, PeerPort::Db, f);
    SpeedLimitDay day;
    SrcDataAccess access;
    // The other 23 hours are written; the skipped one is reported.
    QCOMPARE(access.setSpeedLimits(day), 1);
    const QVector<QVariantList> rows = m_cafe.console().query(
        Service::GameManager, QStringLiteral("select TIMES from tSpeedLimit order by TIMES"));
    QCOMPARE(rows.size(), 23);
    for (const QVariantList &row : rows)
        QVERIFY(row[0].toInt() != 7);
}

// A lost connection does end the writing. Hour 12 fails twice, the call returns -1, and the hours
// already stored stay in the table.
void TestDownloadSettings::speedLimitConnectionLost()
{
    testpeer::Faults f;
    f.closeAfterRequest = true;
    f.count = 2; // the write and its one retry
    // Matches only the insert of hour 12; its lookup contains no such text and is answered.
    f.when = [](const Request &r) { return r.sql.contains(QLatin1String("values (12,")); };
    m_cafe.console().setFaults(Service::GameManager, PeerPort::Db, f);
    SpeedLimitDay day;
    SrcDataAccess access;
    QCOMPARE(access.setSpeedLimits(day), -1);
    const QVector<QVariantList> rows = m_cafe.console().query(
        Service::GameManager, QStringLiteral("select TIMES from tSpeedLimit order by TIMES"));
    // Hours 0 to 11 were written before the loss, which makes 12 rows with 11 as the last.
    QCOMPARE(rows.size(), 12);
    QCOMPARE(rows.last()[0].toInt(), 11);
}

QTEST_GUILESS_MAIN(TestDownloadSettings)
#include "tst_downloadsettings.moc"
