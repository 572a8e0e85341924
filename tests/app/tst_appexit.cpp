// The program's run after the login, in this process: the main window with
// the program's own services against a console server on loopback, the exit
// question (cancel keeps everything running, OK ends with code 0 through the
// process ending) and the orderly end after the window.
#include "common/ListCompare.h"
#include "common/LoginCafe.h"
#include "common/Loopback.h"
#include "common/Waits.h"

#include "BlResources.h"
#include "shell/AppWiring.h"
#include "shell/LoginStep.h"
#include "shell/MainWindow.h"
#include "widgets/AboutDlg.h"
#include "widgets/VnMessageBox.h"

#include "connection/LNetWork.h"
#include "connection/NetWork.h"
#include "dataaccess/ClientDataThObj.h"
#include "gamedownload/data/SrcMgr.h"
#include "platform/ProcessExit.h"

#include <QAction>
#include <QtTest>

namespace {

const QString kConsole = loopback::address(1);

bool isClientPass(const testpeer::Request &r)
{
    return r.portId == testpeer::PortId{testpeer::Service::Management, testpeer::PortKind::Db}
           && r.sql.startsWith(QLatin1String("select MACHINE,AID,clientver,onlineat,menuclick,offlinetime from tClient"));
}

// A refresh of the resource centre reads the game manager's local table.
bool isResourceRefresh(const testpeer::Request &r)
{
    return r.portId == testpeer::PortId{testpeer::Service::GameManager, testpeer::PortKind::Db}
           && r.sql == QLatin1String("select count(*) from tGameList");
}

bool isHeartbeat(const testpeer::Request &r)
{
    return r.portId == testpeer::PortId{testpeer::Service::Management, testpeer::PortKind::Extern}
           && r.command == 0 && r.flag == 6;
}

} // namespace

class TestAppExit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void exitQuestion();

private:
    QTemporaryDir m_keyDir;
    std::unique_ptr<LoginCafe> m_cafe;
};

void TestAppExit::initTestCase()
{
    initBlResources();
    LoginCafe::configureLinks();
    QVERIFY(m_keyDir.isValid());
    PasswordVault::setKeyFilePathForTest(m_keyDir.filePath(QStringLiteral("key")));
    m_cafe = std::make_unique<LoginCafe>(kConsole);
    QString error;
    QVERIFY2(m_cafe->setUp(&error), qPrintable(error));
}

void TestAppExit::cleanupTestCase()
{
    platform::setProcessEnderForTest({});
    VnMessageBox::setAnswerHandlerForTest({});
    m_cafe.reset();
    PasswordVault::setKeyFilePathForTest(QString());
}

void TestAppExit::exitQuestion()
{
    LoginCafe::writeSettings(kConsole, 1, 1, PasswordVault::protect(QStringLiteral("exit-pw"), kConsole));
    m_cafe->acceptOnly(QStringLiteral("exit-pw"));
    QString error;
    // A machine, so that every pass of the worker reads a page of clients.
    QVERIFY2(testpeer::cafe::addClients(m_cafe->peer(), {testpeer::cafe::clientRow(QStringLiteral("PC01"))}, &error),
             qPrintable(error));
    QCOMPARE(RunLoginStep(), 1);
    QVERIFY(LNetWork::instance()->reload());

    auto window = std::make_unique<MainWindow>(nullptr, appMainWindowServices());
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    testpeer::TestPeer &peer = m_cafe->peer();
    QVERIFY(peer.waitForRequests(1, isClientPass, kLoadedWaitMs));
    QVERIFY(peer.waitForRequests(1, isHeartbeat, kLoadedWaitMs));
    QVERIFY(peer.waitForRequests(1, isResourceRefresh, kLoadedWaitMs));
    // The program's own pass interval, which no test hook set here.
    QCOMPARE(ClientDataThObj::instance()->interval(), 3000);

    // The About entry opens a box of its own each time.
    auto *about = window->findChild<QAction *>(QStringLiteral("aboutAction"));
    QVERIFY(about);
    about->trigger();
    about->trigger();
    QCOMPARE(window->findChildren<AboutDlg *>().size(), 2);

    QVector<int> endings;
    platform::setProcessEnderForTest([&endings](int code) { endings << code; });
    QStringList questions;
    int answer = 0;
    VnMessageBox::setAnswerHandlerForTest([&](VnMessageBox &box) {
        questions << box.title() + QLatin1Char('|') + box.text();
        return answer;
    });

    // Cancel: the window and the worker go on.
    window->close();
    COMPARE_LISTS(questions, QStringList{QStringLiteral("退出程序|是否结束操作退出?")});
    QVERIFY(endings.isEmpty());
    QVERIFY(window->isVisible());
    QCOMPARE(ClientDataThObj::instance()->state(), int(LThObj::Run));
    QVERIFY(SrcMgr::instance()->isRunning());
    const int passes = peer.requests(isClientPass).size();
    const int beats = peer.requests(isHeartbeat).size();
    QVERIFY(peer.waitForRequests(passes + 1, isClientPass, kLoadedWaitMs));
    QVERIFY(peer.waitForRequests(beats + 1, isHeartbeat, kLoadedWaitMs));

    // OK: the process is ended with 0; this ending returns, so the window closes.
    answer = 1;
    window->close();
    QCOMPARE(questions.size(), 2);
    COMPARE_LISTS(endings, QVector<int>{0});
    QVERIFY(!window->isVisible());
    // The resource centre stopped before the ending.
    QVERIFY(SrcMgr::instance()->isFinished());

    // The orderly end: the window pauses the worker, then no pass may run on.
    window.reset();
    QCOMPARE(ClientDataThObj::instance()->state(), int(LThObj::Pause));
    QVERIFY(stopClientData(kLoadedWaitMs));
    QVERIFY(!ClientDataThObj::instance()->isLoopRunning());
    NetWorkUninit();
    QCOMPARE(NetWorkWaitReady(0), -1);
    const int after = peer.requests(isClientPass).size();
    // longer than the worker's interval
    QVERIFY(!peer.waitForRequests(after + 1, isClientPass, MainWindowServices::kClientDataIntervalMs + 500));
}

QTEST_MAIN(TestAppExit)
#include "tst_appexit.moc"
