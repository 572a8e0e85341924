// The statements that splice outside values: quoting, refusal, and what they do
// when SQLite runs them.
#include "common/Loopback.h"

#include "AdRadarLog.h"
#include "DiskQueries.h"
#include "HardwareQueries.h"
#include "ServerQueries.h"
#include "SqlStatement.h"

#include "CafeTables.h"
#include "TestPeer.h"

#include <QtTest>

using testpeer::Service;
using testpeer::TestPeer;

// Statements are built by the query modules and then run against the SQLite databases of a
// TestPeer. The effect on real rows is checked as well as the text.
class TestSqlStatements : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void quoting_data();
    void quoting();
    void nulRefusesStatement();
    void lengthLimit_data();
    void lengthLimit();
    void numbersAsDigits();
    void deleteChangeRemovesOnlyThatMachine();
    void updateWritesCurrentTexts();
    void ipMgrSelectsOneServer();
    void diskMgrLooksUpUpperCase();
    void cacheSelectsAtMostOneRow();
    void adRadarDeleteRemovesEqualRows_data();
    void adRadarDeleteRemovesEqualRows();

private:
    QVector<QVariantList> rows(Service service, const QString &sql);
    void exec(Service service, const QString &sql);

    std::unique_ptr<TestPeer> m_db; // never started: only its databases are used
};

// QTest calls init before each test and each data row. Every run therefore starts from new, empty
// tables, and the row counts below can be exact.
void TestSqlStatements::init()
{
    m_db = std::make_unique<TestPeer>(loopback::address(1));
    QString error;
    QVERIFY2(testpeer::cafe::createTables(*m_db, &error), qPrintable(error));
}

// A failed query is logged and does not stop the test. Callers check the size of the result before
// they index it, unless the statement is sure to give a row.
QVector<QVariantList> TestSqlStatements::rows(Service service, const QString &sql)
{
    QString error;
    const auto result = m_db->query(service, sql, &error);
    if (!error.isEmpty())
        qWarning("%s: %s", qPrintable(sql), qPrintable(error));
    return result;
}

// QVERIFY2 returns from this helper alone. After a failure the calling test is marked as failed
// but goes on with its next line.
void TestSqlStatements::exec(Service service, const QString &sql)
{
    QString error;
    QVERIFY2(m_db->exec(service, sql, &error), qPrintable(sql + QStringLiteral(": ") + error));
}

// A quote inside the value is doubled, and one more is put at each end. Two quotes thus become
// four, and six with the outer pair. In the "injection" row this keeps the whole value one
// literal, so its "or" is never read as SQL.
void TestSqlStatements::quoting_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("literal");
    QTest::newRow("plain") << "PC01" << "'PC01'";
    QTest::newRow("empty") << "" << "''";
    QTest::newRow("one quote") << "O'Brien" << "'O''Brien'";
    QTest::newRow("only quotes") << "''" << "''''''";
    QTest::newRow("injection") << "x' or '1'='1" << "'x'' or ''1''=''1'";
    QTest::newRow("wide text") << QStringLiteral("网吧'一") << QStringLiteral("'网吧''一'");
}

void TestSqlStatements::quoting()
{
    QFETCH(QString, value);
    QFETCH(QString, literal);
    QCOMPARE(SqlQuoted(value), literal);
    SqlStatement s("select ");
    s.quoted(value, "value");
    QVERIFY(s.ok());
    QCOMPARE(s.toString(), QStringLiteral("select ") + literal);
    // SQLite reads the literal back as the value itself.
    const auto back = rows(Service::Management, s.toString());
    // Comparing the text shows how the value is spelled; reading it back shows that SQLite
    // understands the spelling as the same value, wide characters included.
    QCOMPARE(back.size(), 1);
    QCOMPARE(back[0][0].toString(), value);
}

// A NUL ends the text for code that takes C strings. An update cut off inside the cpu value would
// lose the where clause behind it, so the whole statement is refused instead.
void TestSqlStatements::nulRefusesStatement()
{
    HardwareRecord record;
    record.MACHINE = QStringLiteral("PC01");
    record.cpu = QStringLiteral("i5") + QChar(0) + QStringLiteral("' where 1=1 --");
    const SqlStatement s = hardwarequeries::UpdateStatement(record);
    QVERIFY(!s.ok());
    // The error names the field that was refused, so a log line leads to the bad value.
    QVERIFY2(s.error().contains(QLatin1String("cpu")), qPrintable(s.error()));
    // Text given to the constructor is checked in the same way as a quoted value.
    QVERIFY(!SqlStatement(QStringLiteral("select 1") + QChar(0)).ok());
}

// The limit is inclusive: kMaxUnits itself is accepted, and one unit more is not.
void TestSqlStatements::lengthLimit_data()
{
    QTest::addColumn<int>("units");
    QTest::addColumn<bool>("ok");
    QTest::newRow("at the limit") << SqlStatement::kMaxUnits << true;
    QTest::newRow("one over") << SqlStatement::kMaxUnits + 1 << false;
}

void TestSqlStatements::lengthLimit()
{
    QFETCH(int, units);
    QFETCH(bool, ok);
    // The quoted value grows the statement past the limit: refused, never cut.
    const QString head = QStringLiteral("delete from tPcHdInfoChange  where MACHINE=");
    // Takes off the fixed text and the two enclosing quotes, so the finished statement has exactly
    // `units` units. The head must match DeleteChangeStatement to the letter, double space
    // included. The filler has no quotes, as doubling them would add to the length.
    const int valueUnits = units - head.size() - 2;
    const SqlStatement s = hardwarequeries::DeleteChangeStatement(QString(valueUnits, QLatin1Char('x')));
    QCOMPARE(s.toString().size(), units);
    QCOMPARE(s.ok(), ok);
    // The error text is empty exactly when the statement is accepted.
    QCOMPARE(s.error().isEmpty(), ok);
}

void TestSqlStatements::numbersAsDigits()
{
    SqlStatement s("select ");
    // The largest quint32 would come out as -1 if it passed through a signed int, and 1 shifted by
    // 40 does not fit in 32 bits. The cast comes before the shift because the shift would
    // otherwise be done in int.
    s.number(quint32(4294967295u)).text(",").number(-7).text(",").number(quint64(1) << 40);
    QCOMPARE(s.toString(), QStringLiteral("select 4294967295,-7,1099511627776"));
}

// Both rows of PC'01 must go. The name without the quote and the one in lower case must stay, so
// the match is exact in characters and in case.
void TestSqlStatements::deleteChangeRemovesOnlyThatMachine()
{
    exec(Service::Management, QStringLiteral("insert into tPcHdInfoChange (MACHINE, cpu) values "
                                             "('PC''01','a'),('PC''01','b'),('PC01','c'),('pc''01','d')"));
    exec(Service::Management, hardwarequeries::DeleteChangeStatement(QStringLiteral("PC'01")).toString());
    // Ordering by cpu fixes the sequence of the two rows left, "c" before "d".
    const auto left = rows(Service::Management, QStringLiteral("select MACHINE from tPcHdInfoChange order by cpu"));
    QCOMPARE(left.size(), 2);
    QCOMPARE(left[0][0].toString(), QStringLiteral("PC01"));
    QCOMPARE(left[1][0].toString(), QStringLiteral("pc'01"));
}

// The second machine shows that the where clause limits the update. The os column shows that a
// column outside the update keeps its value.
void TestSqlStatements::updateWritesCurrentTexts()
{
    QString error;
    QVERIFY(testpeer::cafe::addHardware(*m_db, {testpeer::cafe::hardwareRow(QStringLiteral("PC'01")),
                                                testpeer::cafe::hardwareRow(QStringLiteral("PC02"))}, &error));
    HardwareRecord r;
    r.MACHINE = QStringLiteral("PC'01");
    r.cpu = QStringLiteral("Intel 'Core' i7");
    r.mainboard = QStringLiteral("Z690");
    r.memory = QStringLiteral("32768");
    r.disk = QStringLiteral("WD 1T");
    r.video = QStringLiteral("RTX 4070");
    r.netcard = QStringLiteral("I225-V");
    r.camera = QString();
    r.updatetime = 1710000000;
    exec(Service::Management, hardwarequeries::UpdateStatement(r).toString());
    // PC'01 sorts before PC02 because the quote has a lower code than the digit 0, so the updated
    // row is got[0].
    const auto got = rows(Service::Management,
                          QStringLiteral("select MACHINE,cpu,mainboard,memory,disk,video,netcard,camera,updatetime,os "
                                         "from tPcHdInfo order by MACHINE"));
    QCOMPARE(got.size(), 2);
    const QVariantList expected = {r.MACHINE, r.cpu, r.mainboard, r.memory, r.disk, r.video, r.netcard,
                                   QString(), qlonglong(r.updatetime), QStringLiteral("Windows 10")};
    // Values are compared as text, which lets the null camera match an empty column and spares the
    // test the column types.
    for (int i = 0; i < expected.size(); ++i)
        QCOMPARE(got[0][i].toString(), expected[i].toString());
    QCOMPARE(got[1][1].toString(), QStringLiteral("i5-12400F")); // PC02 untouched
}

// Both rows of srv'1 are returned, also the one whose last column is 0: the statement selects by
// server name and does not filter on that column.
void TestSqlStatements::ipMgrSelectsOneServer()
{
    exec(Service::Management, QStringLiteral("insert into tIpMgr values ('srv''1', 16885952, '00-AA', 16777215, 1),"
                                             "('srv''1', 100, '00-BB', 0, 0), ('srv2', 200, '00-CC', 0, 1)"));
    const auto got = rows(Service::Management, serverqueries::IpMgrStatement(QStringLiteral("srv'1")).toString());
    QCOMPARE(got.size(), 2);
    // The select list sets the order here, not the table. The inserted row ends in 16777215, 1,
    // but the 1 comes back in third place and 16777215 in fifth.
    QCOMPARE(got[0], (QVariantList{QStringLiteral("srv'1"), 16885952, 1, QStringLiteral("00-AA"), 16777215}));
    QCOMPARE(got[1][1].toLongLong(), 100);
}

// The name is put in upper case before the lookup. Asking for "srv01" therefore finds the SRV01
// row and passes over the one stored in lower case.
void TestSqlStatements::diskMgrLooksUpUpperCase()
{
    exec(Service::Management, QStringLiteral("insert into tDiskMgr values ('SRV01', 67, 'C', 4, 0, 0, 0, 7),"
                                             "('srv01', 68, 'D', 1, 0, 0, 0, 8)"));
    const auto got = rows(Service::Management, diskqueries::DiskMgrStatement(QStringLiteral("srv01")).toString());
    QCOMPARE(got.size(), 1);
    QCOMPARE(got[0][0].toString(), QStringLiteral("SRV01"));
    QCOMPARE(got[0].size(), 8);
    QCOMPARE(got[0][7].toLongLong(), 7);
}

// Two rows match SRV01 and disk 67, but one is returned. The table has nine columns and the result
// eight, starting with the disk number, so the server name is left out.
void TestSqlStatements::cacheSelectsAtMostOneRow()
{
    exec(Service::Management, QStringLiteral("insert into tCache values ('SRV01', 67, 10, 0, 0, 0, 0, 0, 4),"
                                             "('SRV01', 67, 20, 0, 0, 0, 0, 0, 4), ('SRV01', 68, 30, 0, 0, 0, 0, 0, 1),"
                                             "('srv01', 67, 40, 0, 0, 0, 0, 0, 1)"));
    const auto got = rows(Service::Management, diskqueries::CacheStatement(QStringLiteral("SRV01"), 67).toString());
    QCOMPARE(got.size(), 1);
    QCOMPARE(got[0].size(), 8);
    QCOMPARE(got[0][0].toLongLong(), 67);
    // Nothing here fixes which of the two matching rows comes back, so either value is accepted.
    QVERIFY(got[0][1].toLongLong() == 10 || got[0][1].toLongLong() == 20);
}

void TestSqlStatements::adRadarDeleteRemovesEqualRows_data()
{
    QTest::addColumn<QString>("title");
    QTest::newRow("plain") << "Ad window";
    QTest::newRow("quote") << "Bob's 'deal'";
}

void TestSqlStatements::adRadarDeleteRemovesEqualRows()
{
    QFETCH(QString, title);
    AdRadarLogRecord r;
    r.type = 2;
    r.pcname = QStringLiteral("PC'07");
    r.title = title;
    // A backslash has no special meaning in an SQLite literal, so the path needs its quote doubled
    // and nothing else.
    r.processpath = QStringLiteral("C:\\a'b\\ad.exe");
    r.happentime = 1700000000;
    r.inserttime = 1700000005;
    const QString row = QStringLiteral("(%1,%2,%3,%4,%5,%6)");
    // The path and the insert time come from r and are the same in every row, so rows differ just
    // in the four arguments. The three texts are filled in by one arg() call, so a place marker
    // inside one is not replaced by the next.
    const auto values = [&](quint32 type, const QString &pc, const QString &t, quint32 happen) {
        return row.arg(type).arg(SqlQuoted(pc), SqlQuoted(t), SqlQuoted(r.processpath)).arg(happen).arg(r.inserttime);
    };
    // Two equal rows, and rows that differ in one column each.
    exec(Service::SecurityCentre,
         QStringLiteral("insert into tAdRadarLog (type,pcname,title,processpath,happentime,inserttime) values ") +
             QStringList{values(2, r.pcname, title, r.happentime), values(2, r.pcname, title, r.happentime),
                         values(3, r.pcname, title, r.happentime), values(2, QStringLiteral("PC07"), title, r.happentime),
                         values(2, r.pcname, title + QLatin1Char('x'), r.happentime),
                         values(2, r.pcname, title, r.happentime + 1)}
                 .join(QLatin1Char(',')));
    const SqlStatement s = adradarlog::DeleteStatement(r);
    QVERIFY(s.ok());
    exec(Service::SecurityCentre, s.toString());
    // Six rows go in and the two equal ones must go, which leaves four. A count(*) gives one row
    // even on an empty table, so [0][0] has a value whenever the query runs.
    QCOMPARE(rows(Service::SecurityCentre, QStringLiteral("select count(*) from tAdRadarLog"))[0][0].toInt(), 4);
    // The count of four alone would also hold if two other rows had been deleted. This query
    // matches just the equal rows, since each of the others fails one of its conditions.
    QCOMPARE(rows(Service::SecurityCentre, QStringLiteral("select count(*) from tAdRadarLog where type=2 and "
                                                          "pcname='PC''07' and happentime=1700000000 and title=") +
                                               SqlQuoted(title))[0][0]
                 .toInt(),
             0);
}

QTEST_GUILESS_MAIN(TestSqlStatements)
#include "tst_sqlstatements.moc"
