/*
 * Checks a logger from the outside: by the bytes it leaves on disk, the path it reports and the
 * lines it passes to an echo callback. Before every test or data row, init() makes new settings,
 * sets the shared clock value m_now and empties the echo list. A test then builds a logger with
 * makeLogger(), sends lines through the static CLogger::Log() and compares the day's file with the
 * expected text. Moving m_now between two lines is how a test changes the time or the day without
 * waiting.
 */
#include "CLogger.h"

#include "common/TempSettings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <fcntl.h>
#include <memory>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <vector>

using liblog::CLogger;

namespace {

// One call of the echo callback: the level as the logger passed it on, and the line with its line
// end.
struct Echoed
{
    int level;
    QString line;
};

// Gives two bytes per UTF-16 unit, low byte first whatever the host's order. The array can start
// uninitialized because the conversion fills all of it. "ab" becomes 61 00 62 00.
QByteArray utf16le(const QString &text)
{
    QByteArray bytes(text.size() * 2, Qt::Uninitialized);
    qToLittleEndian<quint16>(text.utf16(), text.size(), bytes.data());
    return bytes;
}

// The UTF-16 little-endian byte order mark, expected once at the start of each file the logger
// creates.
const QByteArray kBom("\xFF\xFE", 2);

} // namespace

// Qt Test runs the private slots as tests and feeds each from the slot of the same name with
// _data, so the helpers stay in the plain private section.
class TestCLogger : public QObject
{
    Q_OBJECT

private:
    QString logDir() const { return m_settings->filePath(QStringLiteral("log")); }
    QString logFile(const QDate &day) const
    {
        // The quoted parts are literal text and only yyyyMMdd is replaced: 15 March 2024 gives
        // /vconsole-20240315.log.
        return logDir() + day.toString(QStringLiteral("'/vconsole-'yyyyMMdd'.log'"));
    }

    static QByteArray readFile(const QString &path)
    {
        QFile file(path);
        // A file that cannot be opened reads as empty, which makes a comparison with expected
        // content fail.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Has to return void, because QVERIFY2 leaves the function with a bare return when the open
    // fails.
    static void createFile(const QString &path, const QByteArray &bytes = QByteArray("x"))
    {
        QFile file(path);
        QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
        file.write(bytes);
    }

    // A logger whose clock reads m_now and whose echo lands in m_echoed.
    std::unique_ptr<CLogger> makeLogger(bool debug = false)
    {
        // Both callbacks capture this fixture, so the logger must not outlive it.
        auto logger = std::make_unique<CLogger>(
            QStringLiteral("vconsole"), 7, debug, [this](int level, const QString &line) {
                // Needed for linesOfThreadsNeverInterleave(), where four threads log through one
                // logger.
                std::lock_guard<std::mutex> lock(m_echoLock);
                m_echoed.push_back({level, line});
            });
        // The clock looks up m_now at each call, so a test can change it after the logger is
        // built.
        logger->setClock([this] { return m_now; });
        return logger;
    }

    std::unique_ptr<TempSettings> m_settings;
    QDateTime m_now;
    std::mutex m_echoLock;
    std::vector<Echoed> m_echoed;

private slots:
    void init()
    {
        // The old settings must be gone before new ones are built. The assignment alone would
        // build the new object first and destroy the old one afterwards.
        m_settings.reset();
        m_settings = std::make_unique<TempSettings>(TempSettings::ConfigFolder::Missing);
        QVERIFY(m_settings->isValid());
        // Month, minute and second have one digit each, so missing zero padding would show up in
        // file names and lines.
        m_now = QDateTime(QDate(2024, 3, 15), QTime(14, 5, 9));
        m_echoed.clear();
    }

    void cleanup() { m_settings.reset(); }

    void lineFormat_data()
    {
        QTest::addColumn<unsigned>("level");
        QTest::addColumn<bool>("debug");
        QTest::addColumn<QString>("line"); // null: dropped

        QTest::newRow("error") << 4u << false << "14:05:09 [Error] start connect server[s] [10.0.0.1:8001] fail.";
        QTest::newRow("warning") << 3u << false << "14:05:09 [Warning] start connect server[s] [10.0.0.1:8001] fail.";
        QTest::newRow("info") << 2u << false << "14:05:09 [Info] start connect server[s] [10.0.0.1:8001] fail.";
        QTest::newRow("debug off is dropped") << 1u << false << QString();
        QTest::newRow("debug on") << 1u << true << "14:05:09 [Debug] start connect server[s] [10.0.0.1:8001] fail.";
        QTest::newRow("level 0 has no tag") << 0u << false << "14:05:09 start connect server[s] [10.0.0.1:8001] fail.";
        QTest::newRow("level 5 has no tag") << 5u << false << "14:05:09 start connect server[s] [10.0.0.1:8001] fail.";
    }

    void lineFormat()
    {
        QFETCH(unsigned, level);
        QFETCH(bool, debug);
        QFETCH(QString, line);
        auto logger = makeLogger(debug);
        // The first arg() fills %1 and %2; the second then fills the lowest marker left, %3, with
        // the port.
        CLogger::Log(logger.get(), level,
                     QStringLiteral("start connect server[%1] [%2:%3] fail.")
                         .arg(QStringLiteral("s"), QStringLiteral("10.0.0.1"))
                         .arg(8001));
        const QString path = logFile(m_now.date());
        if (line.isNull()) {
            // A dropped line must not even create the day's file, and the echo must not see it
            // either.
            QVERIFY(!QFileInfo::exists(path));
            QVERIFY(m_echoed.empty());
            return;
        }
        QCOMPARE(logger->currentPath(), path);
        // The logger is still alive here, so the line has to reach the file without waiting for
        // the destructor. The echo gets the same text without the mark.
        QCOMPARE(readFile(path), kBom + utf16le(line + QStringLiteral("\r\n")));
        QCOMPARE(int(m_echoed.size()), 1);
        QCOMPARE(m_echoed[0].level, int(level));
        QCOMPARE(m_echoed[0].line, line + QStringLiteral("\r\n"));
    }

    void nullLoggerDropsTheLine()
    {
        CLogger::Log(nullptr, liblog::Error, QStringLiteral("lost"));
        QVERIFY(!QFileInfo::exists(logDir()));
    }

    void longMessageIsCut_data()
    {
        QTest::addColumn<int>("messageUnits");
        QTest::addColumn<int>("writtenUnits");

        // "14:05:09 [Error] " is 17 units; prefix and message stop at 8189.
        QTest::newRow("fits exactly") << 8189 - 17 << 8189 - 17;
        // 17 + 8173 is 8190 units, one over the limit, so the message loses its last unit and 8172
        // remain.
        QTest::newRow("one unit too long") << 8189 - 16 << 8189 - 17;
        QTest::newRow("far too long") << 100000 << 8189 - 17;
    }

    void longMessageIsCut()
    {
        QFETCH(int, messageUnits);
        QFETCH(int, writtenUnits);
        auto logger = makeLogger();
        CLogger::Log(logger.get(), liblog::Error, QString(messageUnits, QLatin1Char('m')));
        // The line end is added after the cut and does not count: the longest line takes 8189 + 2
        // = 8191 units.
        const QString expected = QStringLiteral("14:05:09 [Error] ") + QString(writtenUnits, QLatin1Char('m'))
            + QStringLiteral("\r\n");
        QCOMPARE(readFile(logFile(m_now.date())), kBom + utf16le(expected));
    }

    void dayRolloverStartsANewFile()
    {
        auto logger = makeLogger();
        m_now = QDateTime(QDate(2024, 3, 15), QTime(23, 59, 59));
        CLogger::Log(logger.get(), liblog::Info, QStringLiteral("before"));
        m_now = QDateTime(QDate(2024, 3, 16), QTime(0, 0, 1));
        CLogger::Log(logger.get(), liblog::Info, QStringLiteral("after"));

        // The files are compared whole, so the new day's file must have its own mark and neither
        // may hold the other's line.
        QCOMPARE(readFile(logFile(QDate(2024, 3, 15))), kBom + utf16le(QStringLiteral("23:59:59 [Info] before\r\n")));
        QCOMPARE(readFile(logFile(QDate(2024, 3, 16))), kBom + utf16le(QStringLiteral("00:00:01 [Info] after\r\n")));
        QCOMPARE(logger->currentPath(), logFile(QDate(2024, 3, 16)));
    }

    void sameDayRestartAppendsBehindOneMark()
    {
        makeLogger(); // a logger that writes nothing opens nothing
        QVERIFY(!QFileInfo::exists(logDir()));
        {
            // The scope destroys the first logger before the second one is built, as in a restart.
            auto first = makeLogger();
            CLogger::Log(first.get(), liblog::Info, QStringLiteral("first run"));
        }
        // One minute later is still the same day, so both loggers use one file name.
        m_now = m_now.addSecs(60);
        auto second = makeLogger();
        CLogger::Log(second.get(), liblog::Error, QStringLiteral("second run"));
        QCOMPARE(readFile(logFile(m_now.date())),
                 kBom + utf16le(QStringLiteral("14:05:09 [Info] first run\r\n14:06:09 [Error] second run\r\n")));
    }

    // A file of the day without the mark (not ours) is appended to as it is.
    void fileWithoutMarkIsLeftAsItIs()
    {
        QVERIFY(QDir().mkpath(logDir()));
        const QByteArray foreign = utf16le(QStringLiteral("old\r\n"));
        createFile(logFile(m_now.date()), foreign);
        auto logger = makeLogger();
        CLogger::Log(logger.get(), liblog::Info, QStringLiteral("new"));
        QCOMPARE(readFile(logFile(m_now.date())), foreign + utf16le(QStringLiteral("14:05:09 [Info] new\r\n")));
    }

    void cleanupByNameDate()
    {
        const QDate today(2024, 3, 15);
        m_now = QDateTime(today, QTime(10, 0, 0));
        QVERIFY(QDir().mkpath(logDir()));
        // Six days back, 20240309, is the oldest day kept when today counts as the first of seven.
        // The last five names must not match: no date, text after .log, text after the date,
        // another prefix, and month 13 with day 99.
        const QStringList kept = {
            logFile(today.addDays(-6)),
            logFile(today.addDays(-1)),
            logDir() + QStringLiteral("/vconsole-backup.log"),
            logDir() + QStringLiteral("/vconsole-20200101.log.bak"),
            logDir() + QStringLiteral("/vconsole-20200101-old.log"),
            logDir() + QStringLiteral("/other-20200101.log"),
            logDir() + QStringLiteral("/vconsole-20201399.log"),
        };
        // Seven days back, 20240308, is the first day to go.
        const QStringList removed = {
            logFile(today.addDays(-7)),
            logFile(today.addDays(-8)),
            logFile(today.addDays(-400)),
        };
        for (const QString &path : kept + removed)
            createFile(path);
        // A read-only old file goes too.
        QVERIFY(QFile::setPermissions(removed.last(), QFileDevice::ReadOwner));
        // A folder that looks like an old log is not a file of the log.
        const QString folder = logDir() + QStringLiteral("/vconsole-20000101.log");
        QVERIFY(QDir().mkpath(folder));
        // Age comes from the name: an ancient time stamp does not matter.
        QFile recent(kept.at(1));
        // setFileTime() works only on an open file, and ReadWrite keeps the content. This is
        // yesterday's file, which must survive.
        QVERIFY(recent.open(QIODevice::ReadWrite));
        QVERIFY(recent.setFileTime(QDateTime(QDate(2000, 1, 1), QTime(0, 0)), QFileDevice::FileModificationTime));
        recent.close();

        // All files must be in place by now, because the first line opens today's file and that
        // triggers the cleanup.
        auto logger = makeLogger();
        CLogger::Log(logger.get(), liblog::Info, QStringLiteral("first line of the day"));

        for (const QString &path : kept)
            QVERIFY2(QFileInfo::exists(path), qPrintable(path));
        for (const QString &path : removed)
            QVERIFY2(!QFileInfo::exists(path), qPrintable(path));
        QVERIFY(QFileInfo(folder).isDir());
        QVERIFY(QFileInfo::exists(logFile(today)));
    }

    void cleanupRunsWhenAFileIsOpened()
    {
        auto logger = makeLogger();
        CLogger::Log(logger.get(), liblog::Info, QStringLiteral("opens today's file"));
        // Ten days back is already too old, so its survival after the second line shows that no
        // cleanup ran. It is created after today's file was opened for the same reason.
        const QString old = logFile(m_now.date().addDays(-10));
        createFile(old);
        CLogger::Log(logger.get(), liblog::Info, QStringLiteral("same file, no cleanup"));
        QVERIFY(QFileInfo::exists(old));
        // The new date makes the next line open another file, and the cleanup runs with it.
        m_now = m_now.addDays(1);
        CLogger::Log(logger.get(), liblog::Info, QStringLiteral("next day"));
        QVERIFY(!QFileInfo::exists(old));
    }

    void unwritableFolderLosesNothing()
    {
        // A file stands where the log folder should be.
        const QByteArray content("not a folder");
        createFile(logDir(), content);
        auto logger = makeLogger();
        CLogger::Log(logger.get(), liblog::Error, QStringLiteral("nowhere to go"));
        CLogger::Log(logger.get(), liblog::Error, QStringLiteral("tried again"));
        QCOMPARE(readFile(logDir()), content);
        // With no file open the path is empty, yet both lines still reach the echo.
        QCOMPARE(logger->currentPath(), QString());
        QCOMPARE(int(m_echoed.size()), 2);
        QCOMPARE(m_echoed[1].line, QStringLiteral("14:05:09 [Error] tried again\r\n"));

        // Once the folder can be made, the next line gets its file.
        QVERIFY(QFile::remove(logDir()));
        CLogger::Log(logger.get(), liblog::Error, QStringLiteral("found a home"));
        // Only the third line is in the file. The two earlier ones went to the echo alone and are
        // not written later.
        QCOMPARE(readFile(logFile(m_now.date())), kBom + utf16le(QStringLiteral("14:05:09 [Error] found a home\r\n")));
    }

    void linesOfThreadsNeverInterleave()
    {
        auto logger = makeLogger();
        const int threads = 4;
        const int linesEach = 200;
        std::vector<std::thread> workers;
        for (int t = 0; t < threads; ++t) {
            // t is captured by value because the loop changes it while the threads run.
            workers.emplace_back([&logger, t] {
                for (int i = 0; i < linesEach; ++i)
                    CLogger::Log(logger.get(), liblog::Info, QStringLiteral("thread %1 line %2 ").arg(t).arg(i).repeated(8));
            });
        }
        // After the joins no thread touches the file or m_echoed, so both can be read without the
        // lock.
        for (std::thread &worker : workers)
            worker.join();

        const QByteArray bytes = readFile(logFile(m_now.date()));
        QVERIFY(bytes.startsWith(kBom));
        // Skips the two bytes of the mark and turns the remaining byte count into units.
        const QString text = QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData() + 2),
                                                (bytes.size() - 2) / 2);
        QStringList lines = text.split(QStringLiteral("\r\n"));
        // The last line end leaves one empty piece after the split; anything else there would be
        // an unfinished line.
        QCOMPARE(lines.takeLast(), QString());
        QCOMPARE(lines.size(), threads * linesEach);
        for (const QString &line : qAsConst(lines)) {
            QVERIFY2(line.startsWith(QStringLiteral("14:05:09 [Info] thread ")), qPrintable(line));
            const QString body = line.mid(16);
            QCOMPARE(body, body.left(body.size() / 8).repeated(8));
        }
        QCOMPARE(int(m_echoed.size()), threads * linesEach);
    }

    // Tests and services run with standard output redirected: the echo stays quiet.
    void consoleEchoWritesNothingWithoutATerminal()
    {
        QTemporaryDir dir;
        const QByteArray capture = QFile::encodeName(dir.filePath(QStringLiteral("stdout")));
        // Text still buffered from earlier output would otherwise land in the capture file and
        // spoil the size check.
        fflush(stdout);
        // Keeps the real standard output so that it can be put back after the two calls.
        const int saved = ::dup(STDOUT_FILENO);
        const int fd = ::open(capture.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        QVERIFY(saved >= 0 && fd >= 0);
        ::dup2(fd, STDOUT_FILENO);
        ::close(fd);
        liblog::ConsoleEcho(liblog::Error, QStringLiteral("14:05:09 [Error] x\r\n"));
        liblog::ConsoleEcho(0, QStringLiteral("14:05:09 x\r\n"));
        ::dup2(saved, STDOUT_FILENO);
        ::close(saved);
        // Checked only after standard output is restored, so that a failure report does not go
        // into the capture file.
        QCOMPARE(QFileInfo(QFile::decodeName(capture)).size(), qint64(0));
    }
};

// Starts the tests with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestCLogger)
#include "tst_clogger.moc"
