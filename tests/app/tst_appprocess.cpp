// The real program in processes of its own: a second start brings the first
// one's window forward, and the exit codes of the starts that do not run.
// The console server of these starts is a test peer on loopback.
#include "common/Loopback.h"
#include "common/LoginCafe.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include <unistd.h>

namespace {

const QString kConsole = loopback::address(1);
// A sanitized program starting on a loaded machine may take a minute to show its window.
constexpr int kStartTimeoutMs = 120000;

bool isHeartbeat(const testpeer::Request &r)
{
    return r.portId == testpeer::PortId{testpeer::Service::Management, testpeer::PortKind::Extern}
           && r.command == 0 && r.flag == 6;
}

} // namespace

class TestAppProcess : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void secondStart_data();
    void secondStart();
    void noLockEndsAtOnce();

private:
    // The program as a file of the temporary folder, so that its settings are
    // read beside it there.
    bool placeProgram(QString *error);
    QProcessEnvironment environment() const;
    std::unique_ptr<QProcess> start();
    void stop(QProcess &process);
    int secondStartUntil(int code);

    std::unique_ptr<LoginCafe> m_cafe;
    std::unique_ptr<QTemporaryDir> m_runtime;
    std::unique_ptr<QTemporaryDir> m_home;
    QString m_program;
    std::vector<std::unique_ptr<QProcess>> m_processes;
};

void TestAppProcess::initTestCase()
{
    QVERIFY(QFileInfo(QStringLiteral(BLASSISTANT)).isExecutable());
}

void TestAppProcess::init()
{
    m_cafe = std::make_unique<LoginCafe>(kConsole);
    QString error;
    QVERIFY2(m_cafe->setUp(&error), qPrintable(error));
    m_runtime = std::make_unique<QTemporaryDir>();
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_runtime->isValid() && m_home->isValid());
    QVERIFY2(placeProgram(&error), qPrintable(error));
    // The children seal and open passwords with this key.
    PasswordVault::setKeyFilePathForTest(m_home->filePath(QStringLiteral("blassistant/key")));
}

void TestAppProcess::cleanup()
{
    for (auto &process : m_processes)
        stop(*process);
    m_processes.clear();
    PasswordVault::setKeyFilePathForTest(QString());
    m_cafe.reset();
    m_runtime.reset();
    m_home.reset();
}

bool TestAppProcess::placeProgram(QString *error)
{
    // A hard link when the build folder allows it (the executable's folder is
    // where /proc/self/exe names it), a copy otherwise.
    m_program = m_cafe->folder() + QStringLiteral("/blassistant");
    if (::link(BLASSISTANT, QFile::encodeName(m_program).constData()) == 0)
        return true;
    if (QFile::copy(QStringLiteral(BLASSISTANT), m_program)
        && QFile::setPermissions(m_program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return true;
    *error = QStringLiteral("cannot place the program at %1").arg(m_program);
    return false;
}

QProcessEnvironment TestAppProcess::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime->path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home->path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

std::unique_ptr<QProcess> TestAppProcess::start()
{
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(environment());
    process->setWorkingDirectory(m_cafe->folder());
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->setStandardOutputFile(QProcess::nullDevice());
    process->start(m_program, QStringList());
    return process;
}

void TestAppProcess::stop(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(10000);
    }
}

// A second start asks the first for a while only: on a loaded machine the first
// may still be building its window then and answers that it has none. Second
// starts follow one another until one ends with `code` or time is up; the exit
// code of the last, or -1 when a start did not end normally.
int TestAppProcess::secondStartUntil(int code)
{
    QDeadlineTimer deadline(kStartTimeoutMs);
    for (;;) {
        m_processes.push_back(start());
        QProcess &second = *m_processes.back();
        if (!second.waitForFinished(kStartTimeoutMs) || second.exitStatus() != QProcess::NormalExit)
            return -1;
        if (second.exitCode() == code || deadline.hasExpired())
            return second.exitCode();
    }
}

void TestAppProcess::secondStart_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<int>("code");

    QTest::newRow("first shows the login dialog") << "dialog" << 1;
    QTest::newRow("first shows the main window") << "main window" << 1;
    // The automatic login runs behind its dialog, which shows at once.
    QTest::newRow("first busy logging in") << "busy" << 1;
}

void TestAppProcess::secondStart()
{
    QFETCH(QString, first);
    QFETCH(int, code);
    if (first != QLatin1String("dialog")) {
        LoginCafe::writeSettings(kConsole, 1, 1, PasswordVault::protect(QStringLiteral("proc-pw"), kConsole));
        m_cafe->acceptOnly(QStringLiteral("proc-pw"));
        if (first == QLatin1String("busy"))
            m_cafe->setLoginAnswer(LoginCafe::Answer::Silent);
    }

    m_processes.push_back(start());
    QProcess &firstProcess = *m_processes.back();
    QVERIFY(firstProcess.waitForStarted());
    const QString socket = m_runtime->filePath(QStringLiteral("blassistant.sock"));
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(socket), kStartTimeoutMs);
    if (first == QLatin1String("main window"))
        QVERIFY(m_cafe->peer().waitForRequests(1, isHeartbeat, kStartTimeoutMs));
    else if (first == QLatin1String("busy"))
        QVERIFY(m_cafe->peer().waitForRequests(
            1, [](const testpeer::Request &r) { return r.command == LoginCafe::kLoginCommand; }, kStartTimeoutMs));

    QCOMPARE(secondStartUntil(code), code);
    QCOMPARE(firstProcess.state(), QProcess::Running);
    if (first == QLatin1String("busy"))
        QCOMPARE(m_cafe->peer().requests(isHeartbeat).size(), 0);
}

void TestAppProcess::noLockEndsAtOnce()
{
    // A runtime folder that is a file: the lock cannot be made.
    QFile notAFolder(m_runtime->filePath(QStringLiteral("file")));
    QVERIFY(notAFolder.open(QIODevice::WriteOnly));
    notAFolder.close();
    QProcessEnvironment env = environment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), notAFolder.fileName());

    QProcess process;
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(m_cafe->folder());
    process.start(m_program, QStringList());
    QVERIFY(process.waitForFinished(kStartTimeoutMs));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 255); // -1
    QVERIFY(!QFileInfo::exists(m_cafe->folder() + QStringLiteral("/config"))); // before any window or login
}

QTEST_MAIN(TestAppProcess)
#include "tst_appprocess.moc"
