/*
 * Checks that one start of the program holds a lock and that later starts reach it over a socket.
 * Most scenarios run a helper executable in separate processes: it takes the lock and socket
 * paths, then a role, reports on standard output and obeys lines sent to its input. A "first"
 * helper prints "ready" before the test launches the "second", which fixes their order. The
 * second's exit code tells the outcome: 1 when the first brought its window forward, 0 when it did
 * not, and 2 when the second got the lock itself.
 */
#include "shell/platform/SingleInstance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

constexpr int kWaitMs = 30000;
// Shorter than kWaitMs, so a second start that gets no answer gives up by itself before the test
// stops waiting for it.
constexpr int kAnswerTimeoutMs = 10000; // the second start's wait for an answer

// One run of the helper executable.
class Start
{
public:
    explicit Start(const QStringList &args)
    {
        // Error output goes straight to the test's own, which keeps the lines read by nextLine()
        // free of it.
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral(INSTANCE_HELPER), args);
    }

    ~Start()
    {
        if (m_process.state() != QProcess::NotRunning) {
            // Closing the input lets a helper that waits for commands see the end of them and
            // leave by itself; kill() is the fallback after 30 seconds.
            m_process.closeWriteChannel();
            if (!m_process.waitForFinished(kWaitMs))
                m_process.kill();
            m_process.waitForFinished(kWaitMs);
        }
    }

    // The next line of output, or an empty one when none comes in time.
    QByteArray nextLine()
    {
        QDeadlineTimer deadline(kWaitMs);
        // A read may bring only part of a line, so the loop waits again until a line end is
        // buffered. All rounds share one deadline, and lines already buffered are returned even
        // after the process has ended.
        while (!m_process.canReadLine()) {
            if (deadline.hasExpired() || !m_process.waitForReadyRead(int(deadline.remainingTime())))
                return {};
        }
        return m_process.readLine().trimmed();
    }

    void send(const QByteArray &line) { m_process.write(line + '\n'); }

    int exitCode()
    {
        // -1000 lies outside the 0 to 255 of a Unix exit status, so a crash or timeout can't be
        // mistaken for an expected code.
        if (!m_process.waitForFinished(kWaitMs) || m_process.exitStatus() != QProcess::NormalExit)
            return -1000;
        return m_process.exitCode();
    }

    QProcess &process() { return m_process; }

private:
    QProcess m_process;
};

} // namespace

class TestSingleInstance : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void secondStartBringsFirstForward_data();
    void secondStartBringsFirstForward();
    void busyFirstIsLeftAlone();
    void lockIsReleasedWhenFirstDies();
    void firstNotListening();
    void noLock();
    void claimWithinOneProcess();
    void defaultNamesUseRuntimeFolder();

private:
    // The helper expects the lock path before the socket path. Both are read at the call, so
    // noLock() can change m_lock first.
    QStringList args(const QStringList &rest) const { return QStringList{m_lock, m_socket} + rest; }
    SingleInstance::Names names() const { return {m_lock, m_socket}; }

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_lock;
    QString m_socket;
};

void TestSingleInstance::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_lock = m_dir->filePath("blassistant.lock");
    m_socket = m_dir->filePath("blassistant.sock");
}

void TestSingleInstance::secondStartBringsFirstForward_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("stateAfter");

    QTest::newRow("minimized window restored") << "minimized" << 1 << QByteArray("state normal visible");
    QTest::newRow("maximized window restored") << "maximized" << 1 << QByteArray("state normal visible");
    QTest::newRow("normal window raised") << "normal" << 1 << QByteArray("state normal visible");
    // The first start answers here too, but with 0, and its window must stay hidden.
    QTest::newRow("no window shown yet") << "hidden" << 0 << QByteArray("state normal hidden");
}

void TestSingleInstance::secondStartBringsFirstForward()
{
    QFETCH(QString, window);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, stateAfter);

    Start first(args({"first", window}));
    QCOMPARE(first.nextLine(), QByteArray("ready"));
    Start second(args({"second", QString::number(kAnswerTimeoutMs)}));
    // Waiting for the second to end comes before asking for the window's state, so the request has
    // been dealt with by then.
    QCOMPARE(second.exitCode(), exitCode);
    QCOMPARE(first.nextLine(), exitCode == 1 ? QByteArray("answered 1") : QByteArray("answered 0"));
    first.send("state");
    QCOMPARE(first.nextLine(), stateAfter);
}

// While the first start's GUI thread is busy (an automatic login), the second
// gives up with 0 and the first, once free, leaves its window as it was.
void TestSingleInstance::busyFirstIsLeftAlone()
{
    Start first(args({"first", "minimized", "busy"}));
    QCOMPARE(first.nextLine(), QByteArray("ready"));
    // 300 ms is enough to run out, because the busy helper doesn't go on until it is sent "go"
    // below, after the second has exited.
    Start second(args({"second", "300"}));
    QCOMPARE(second.exitCode(), 0);
    first.send("go");
    QCOMPARE(first.nextLine(), QByteArray("dropped"));
    first.send("state");
    QCOMPARE(first.nextLine(), QByteArray("state minimized visible"));
}

void TestSingleInstance::lockIsReleasedWhenFirstDies()
{
    {
        Start first(args({"first", "normal"}));
        QCOMPARE(first.nextLine(), QByteArray("ready"));
        first.process().kill(); // no clean-up runs: lock and socket file are left to the kernel
        QVERIFY(first.process().waitForFinished(kWaitMs));
    }
    // Makes sure the dead process really left its socket file, or the takeover below would prove
    // nothing.
    QVERIFY(QFileInfo::exists(m_socket));
    {
        Start next(args({"second", QString::number(kAnswerTimeoutMs)}));
        // The kernel dropped the lock with the process, so this helper becomes the first despite
        // its "second" role.
        QCOMPARE(next.nextLine(), QByteArray("first"));
        QCOMPARE(next.exitCode(), 2);
    }
    // A new first start takes over the dead one's socket.
    Start first(args({"first", "normal"}));
    QCOMPARE(first.nextLine(), QByteArray("ready"));
    Start second(args({"second", QString::number(kAnswerTimeoutMs)}));
    QCOMPARE(second.exitCode(), 1);
}

void TestSingleInstance::firstNotListening()
{
    SingleInstance holder(names());
    // The test process holds the lock but never calls listen(), so the helper finds the lock taken
    // and nobody to answer.
    QCOMPARE(holder.claim(), SingleInstance::Claim::First);
    Start second(args({"second", QString::number(kAnswerTimeoutMs)}));
    QCOMPARE(second.exitCode(), 0);
}

void TestSingleInstance::noLock()
{
    m_lock = m_dir->filePath("no-such-folder/blassistant.lock");
    Start start(args({"second", QString::number(kAnswerTimeoutMs)}));
    // An exit status keeps just the low 8 bits, so -1 would come back as 255. Converting both
    // sides to qint8 makes such values equal again.
    QCOMPARE(qint8(start.exitCode()), qint8(SingleInstance::kExitNoLock));

    SingleInstance instance(names());
    QCOMPARE(instance.claim(), SingleInstance::Claim::NoLock);
    QVERIFY(instance.errorString().contains(m_lock));
}

void TestSingleInstance::claimWithinOneProcess()
{
    auto first = std::make_unique<SingleInstance>(names());
    QCOMPARE(first->claim(), SingleInstance::Claim::First);
    QVERIFY(first->listen());
    QVERIFY(QFileInfo::exists(m_socket));
    SingleInstance other(names());
    QCOMPARE(other.claim(), SingleInstance::Claim::Other);
    // Without the lock, listen() must refuse, or it could take the socket from the instance that
    // holds it.
    QVERIFY(!other.listen());
    // Destroying the holder removes the socket file and frees the lock, after which the same
    // object that was refused can claim again.
    first.reset();
    QVERIFY(!QFileInfo::exists(m_socket));
    QCOMPARE(other.claim(), SingleInstance::Claim::First);
}

void TestSingleInstance::defaultNamesUseRuntimeFolder()
{
    const bool wasSet = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_dir->path()));
    const SingleInstance::Names names = SingleInstance::defaultNames();
    // The variable is restored before the comparisons, since a failing QCOMPARE returns at once.
    // wasSet separates an unset variable from one set to nothing.
    if (wasSet)
        qputenv("XDG_RUNTIME_DIR", saved);
    else
        qunsetenv("XDG_RUNTIME_DIR");
    QCOMPARE(names.lockFile, QDir(m_dir->path()).filePath("blassistant.lock"));
    QCOMPARE(names.serverName, QDir(m_dir->path()).filePath("blassistant.sock"));
}

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
