/*
 * Starts the helper program as a child process, lets it crash or exit on purpose, and judges the
 * result from outside by exit status, exit code, output and the files it left behind. Crash rows
 * run in a fresh temporary directory, where the report is expected below "Dump". The helper's
 * first argument picks crash or exit, and the rows supply the rest. One test stays in this process
 * and replaces the function that ends it.
 */
#include "platform/CrashReport.h"
#include "platform/ProcessExit.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString kSecret = QStringLiteral("Tr0ub4dor-secret-7731");
constexpr int kWaitMs = 30000;

// Gives an invalid QDateTime when the name does not match the whole pattern, which the caller
// turns into a failure showing the name.
QDateTime stampOf(const QString &fileName)
{
    static const QRegularExpression pattern(QStringLiteral("^blassistant-(\\d{8}-\\d{6})\\.dmp$"));
    const QRegularExpressionMatch match = pattern.match(fileName);
    if (!match.hasMatch())
        return {};
    return QDateTime::fromString(match.captured(1), QStringLiteral("yyyyMMdd-HHmmss"));
}

// File names carry whole seconds only. If the child started at 05.300 and crashed at 05.800, the
// stamp would read 05.000 and lie before an untruncated start time.
QDateTime nowToTheSecond()
{
    QDateTime now = QDateTime::currentDateTime();
    return now.addMSecs(-now.time().msec());
}

} // namespace

class TestCrashReport : public QObject
{
    Q_OBJECT
private slots:
    void report_data();
    void report();
    void noReport_data();
    void noReport();
    void debuggerCheckSeesNoTracer();
    void endProcessNow_data();
    void endProcessNow();
    void endProcessNowReplacedForTest();
};

void TestCrashReport::report_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("expectedLines");

    // The address is the one the helper writes to, 0x10. Signal numbers in these rows are those of
    // Linux.
    QTest::newRow("segmentation fault")
        << "segv" << QStringList{"signal: 11 SIGSEGV", "fault address: 0x10"};
    QTest::newRow("abort") << "abort" << QStringList{"signal: 6 SIGABRT"};
    // The type appears in its mangled form: St stands for std::, and 13 is the length of
    // "runtime_error".
    QTest::newRow("uncaught exception")
        << "terminate" << QStringList{"reason: std::terminate", "exception type: St13runtime_error"};
    QTest::newRow("bus error") << "bus" << QStringList{"signal: 7 SIGBUS"};
    QTest::newRow("arithmetic error") << "fpe" << QStringList{"signal: 8 SIGFPE"};
    QTest::newRow("illegal instruction") << "ill" << QStringList{"signal: 4 SIGILL"};
}

void TestCrashReport::report()
{
    QFETCH(QString, kind);
    QFETCH(QStringList, expectedLines);

    QTemporaryDir work;
    QVERIFY(work.isValid());
    QProcess child;
    child.setWorkingDirectory(work.path());
    const QDateTime before = nowToTheSecond();
    child.start(QStringLiteral(CRASH_HELPER), {"crash", kind, kSecret});
    QVERIFY(child.waitForFinished(kWaitMs));
    const QDateTime after = QDateTime::currentDateTime();
    // Ended by the signal's default action, not by an exit.
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);

    const QFileInfoList reports = QDir(work.filePath("Dump")).entryInfoList(QDir::Files);
    QCOMPARE(reports.size(), 1);
    const QDateTime stamp = stampOf(reports.first().fileName());
    QVERIFY2(stamp.isValid(), qPrintable(reports.first().fileName()));
    QVERIFY2(stamp >= before && stamp <= after, qPrintable(stamp.toString(Qt::ISODate)));

    QFile file(reports.first().filePath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    // The added line end keeps "0x10" from matching a longer address such as 0x100.
    for (const QString &line : expectedLines)
        QVERIFY2(text.contains(line.toUtf8() + '\n'), qPrintable(line));
    QVERIFY(text.contains("\nbacktrace:\n"));
    // The loaded objects name the executable itself.
    QVERIFY(text.contains("\nloaded objects:\n"));
    QVERIFY(text.contains(QFileInfo(QStringLiteral(CRASH_HELPER)).fileName().toUtf8()));
    // The helper holds the secret on heap and stack, and in the "terminate" row also in the
    // exception's message, so neither memory contents nor that message may reach the report.
    QVERIFY(!text.contains(kSecret.toUtf8()));
}

void TestCrashReport::noReport_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("dumpFolderIsAFile");

    QTest::newRow("debugger attached") << "traced" << false;
    QTest::newRow("folder cannot be made") << "segv" << true;
}

void TestCrashReport::noReport()
{
    QFETCH(QString, kind);
    QFETCH(bool, dumpFolderIsAFile);

    QTemporaryDir work;
    QVERIFY(work.isValid());
    if (dumpFolderIsAFile) {
        // A plain file takes the folder's name, so no directory can be created there.
        QFile blocker(work.filePath("Dump"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    }
    QProcess child;
    child.setWorkingDirectory(work.path());
    child.start(QStringLiteral(CRASH_HELPER), {"crash", kind, kSecret});
    QVERIFY(child.waitForFinished(kWaitMs));
    // The helper returns 3 when installing fails, which would count as a normal exit, so
    // installation has to succeed in both rows.
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    QCOMPARE(QDir(work.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             dumpFolderIsAFile ? QStringList{"Dump"} : QStringList{});
}

void TestCrashReport::debuggerCheckSeesNoTracer()
{
    QVERIFY(!platform::isDebuggerAttached());
}

void TestCrashReport::endProcessNow_data()
{
    QTest::addColumn<int>("code");
    QTest::newRow("confirmed exit") << 0;
    QTest::newRow("other code") << 3;
}

// No destructor, atexit handler or thread join runs; buffered output is kept.
void TestCrashReport::endProcessNow()
{
    QFETCH(int, code);
    QProcess child;
    child.start(QStringLiteral(CRASH_HELPER), {"exit", QString::number(code)});
    QVERIFY(child.waitForFinished(kWaitMs));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), code);
    // An exact match: an atexit handler or destructor that ran would have added "atexit" or
    // "destructor" to the output.
    QCOMPARE(child.readAllStandardOutput(), QByteArray("before-exit"));
}

void TestCrashReport::endProcessNowReplacedForTest()
{
    QList<int> codes;
    platform::setProcessEnderForTest([&codes](int code) { codes.append(code); });
    platform::endProcessNow(0);
    // Must come before the comparison, which returns on failure: the lambda refers to the local
    // list and may not outlive it.
    platform::setProcessEnderForTest({});
    QCOMPARE(codes, QList<int>{0});
}

QTEST_GUILESS_MAIN(TestCrashReport)
#include "tst_crashreport.moc"
