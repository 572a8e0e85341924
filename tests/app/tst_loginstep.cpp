// The login step against a console server on loopback: one attempt and its
// results, the dialog's messages in order, the settings an accepted login
// leaves, automatic login, and the remembered password.
#include "common/ListCompare.h"
#include "common/LoginCafe.h"
#include "common/Loopback.h"

#include "common/UnansweredHost.h"

#include "BlResources.h"
#include "shell/LoginAttempt.h"
#include "shell/LoginDownDlg.h"
#include "shell/LoginStep.h"
#include "ui_LoginDownDlg.h"
#include "widgets/VnMessageBox.h"

#include "connection/NetWork.h"
#include "connection/SocketPrimitives.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

// Test data columns keep their values by meta type, so addColumn and QFETCH need this declaration
// for the enum.
Q_DECLARE_METATYPE(LoginCafe::Answer)

namespace {

const QString kConsole = loopback::address(1);
const QString kNobody = loopback::address(9); // nothing listens there
// No test connects to it; it is the address a password is sealed for when it must not open for
// kConsole.
const QString kElsewhere = loopback::address(200);

// Building a dialog starts Qt's own thread pool, which synchronises inside the
// uninstrumented Qt libraries: under ThreadSanitizer only the logins that run
// without a dialog are checked.
#if defined(__SANITIZE_THREAD__)
#define SKIP_DIALOG_UNDER_TSAN() QSKIP("the dialog needs Qt's thread pool, invisible to ThreadSanitizer")
#else
// Expands to an expression without effect, so the semicolon after each use still ends a proper
// statement.
#define SKIP_DIALOG_UNDER_TSAN() (void)0
#endif

// What the login step showed instead of running its dialog.
struct DialogSeen
{
    // Tells a login that went through without the dialog (0) from one that fell back to it (1).
    int runs = 0;
    QString tip;
    bool tipVisible = false;
    QString passwordBox;
};

} // namespace

// Each test runs against a fresh LoginCafe on kConsole, made by init() and torn down by cleanup().
// The login is entered at three levels: LoginToServer() directly, LoginDownDlg through
// makeDialog() and clickLogin(), and RunLoginStep() with runDialogsInto() in place of the running
// dialog. Message boxes and game-list sync starts go to recorders, so nothing waits for a user. A
// test writes its settings before it makes a dialog or runs the step, since both read them.
class TestLoginStep : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void loginToServer_data();
    void loginToServer();
    void loginWithoutServer();
    void loginNotHeldUpByServersThatDropConnects();
    void attemptRunsOffTheGuiThread_data();
    void attemptRunsOffTheGuiThread();

    void dialogLoginResult_data();
    void dialogLoginResult();
    void dialogChecksBeforeLogin_data();
    void dialogChecksBeforeLogin();
    void acceptedLoginSettings_data();
    void acceptedLoginSettings();

    void dialogStaysResponsiveDuringTheAttempt();
    void autoLoginShowsTheDialogAtOnce();

    void autoLoginOnlyForExactlyOne_data();
    void autoLoginOnlyForExactlyOne();
    void failedAutoLoginOpensDialogWithTip_data();
    void failedAutoLoginOpensDialogWithTip();
    void autoLoginRefusedOnUpdateServer();
    void settingsFolderCreatedWhenMissing();
    void settingsFolderCannotBeCreated();

    void rememberedPasswordRoundTrip();
    void storedPasswordForms_data();
    void storedPasswordForms();

private:
    void runDialogsInto(DialogSeen *seen, int result);
    LoginDownDlg *makeDialog(const QString &address, const QString &password);
    // Clicks 登录 and waits for the attempt it starts (it runs off the GUI thread).
    static void clickLogin(LoginDownDlg *dialog);
    QStringList boxesShown() const { return m_boxes; }

    QTemporaryDir m_keyDir;
    std::unique_ptr<LoginCafe> m_cafe;
    // One entry for each message box, as title|text, in the order shown.
    QStringList m_boxes;
    QVector<int> m_syncIntervals;
    // Owns the dialog whose plain pointer makeDialog() hands out. It stays until the next
    // makeDialog(), an explicit reset or cleanup().
    std::unique_ptr<LoginDownDlg> m_dialog;
};

void TestLoginStep::initTestCase()
{
    initBlResources();
    LoginCafe::configureLinks();
    QVERIFY(m_keyDir.isValid());
    // Has to come before the data functions, which seal passwords of their own; a row sealed with
    // one key could not be opened with another.
    PasswordVault::setKeyFilePathForTest(m_keyDir.filePath(QStringLiteral("key")));
}

void TestLoginStep::cleanupTestCase()
{
    PasswordVault::setKeyFilePathForTest(QString());
}

void TestLoginStep::init()
{
    m_cafe = std::make_unique<LoginCafe>(kConsole);
    QString error;
    QVERIFY2(m_cafe->setUp(&error), qPrintable(error));
    // The user id is a global that an accepted login fills, so a value from the row before would
    // hide a login that failed to set it.
    g_userId.clear();
    m_boxes.clear();
    m_syncIntervals.clear();
    // Answers in place of the user, so a box does not block the test; the text is kept for
    // boxesShown().
    VnMessageBox::setAnswerHandlerForTest([this](VnMessageBox &box) {
        m_boxes << box.title() + QLatin1Char('|') + box.text();
        return 1;
    });
    loginstep::Services services;
    // Records the interval and starts nothing. An accepted login is expected to call it once, with
    // 10000.
    services.startGameListSync = [this](int ms) { m_syncIntervals << ms; };
    loginstep::setServices(services);
}

void TestLoginStep::cleanup()
{
    // Takes back the shorter step that two of the tests set. Qt Test runs cleanup() after a failed
    // test as well, so the change cannot reach the next one.
    SetSocketIdleStepForTest(0);
    // The dialog goes first, while the services and the server its login may still be using exist.
    m_dialog.reset();
    loginstep::setDialogRunnerForTest({});
    loginstep::setServices({});
    VnMessageBox::setAnswerHandlerForTest({});
    m_cafe.reset();
    g_userId.clear();
}

// The handler keeps the pointer, so *seen must outlive each RunLoginStep() call that follows;
// cleanup() drops the handler without calling it. The given result is returned as if the user had
// ended the dialog with it.
void TestLoginStep::runDialogsInto(DialogSeen *seen, int result)
{
    loginstep::setDialogRunnerForTest([seen, result](LoginDownDlg &dialog) {
        ++seen->runs;
        seen->tip = dialog.form()->label_tip->text();
        // Asks whether the label itself was hidden, which holds whether or not the dialog window
        // is on screen.
        seen->tipVisible = !dialog.form()->label_tip->isHidden();
        seen->passwordBox = dialog.form()->lineEdit_password->text();
        return result;
    });
}

// The password is set after the address because a change of address can itself fill or empty the
// password box. The caller gets a pointer it does not own, and an earlier dialog is destroyed.
LoginDownDlg *TestLoginStep::makeDialog(const QString &address, const QString &password)
{
    m_dialog = std::make_unique<LoginDownDlg>();
    m_dialog->form()->lineEdit_addr->setText(address);
    m_dialog->form()->lineEdit_password->setText(password);
    return m_dialog.get();
}

void TestLoginStep::clickLogin(LoginDownDlg *dialog)
{
    dialog->form()->btnlogin->click();
    // The macro keeps the event loop running, which the attempt needs to hand its outcome back to
    // this thread. When a check stops the login before it starts, nothing is running and this
    // returns at once.
    QTRY_VERIFY_WITH_TIMEOUT(!dialog->isLoginRunning(), 30000);
}

// How the console's answer becomes a result: 0 gives 1, -1 gives -2, -2 gives -3. Any other value,
// and an answer with an error status, gives -1, the same as no connection at all.
void TestLoginStep::loginToServer_data()
{
    QTest::addColumn<LoginCafe::Answer>("answer");
    QTest::addColumn<int>("loginsuccess");
    QTest::addColumn<int>("result");

    QTest::newRow("accepted") << LoginCafe::Answer::Value << 0 << 1;
    QTest::newRow("remote access refused") << LoginCafe::Answer::Value << -1 << -2;
    QTest::newRow("wrong password") << LoginCafe::Answer::Value << -2 << -3;
    QTest::newRow("unknown value 1") << LoginCafe::Answer::Value << 1 << -1;
    QTest::newRow("error status") << LoginCafe::Answer::ErrorStatus << 0 << -1;
}

void TestLoginStep::loginToServer()
{
    QFETCH(LoginCafe::Answer, answer);
    QFETCH(int, loginsuccess);
    QFETCH(int, result);
    LoginCafe::writeSettings(kConsole, -1, -1, QString());
    m_cafe->setLoginAnswer(answer, loginsuccess);

    // The first argument is no address at all and the login still reaches the console, so the
    // address comes from the settings. The quote, the blank and the Chinese characters must all
    // arrive unchanged.
    QCOMPARE(LoginToServer(QStringLiteral("unused"), QStringLiteral("pa'ss 密码")), result);

    COMPARE_LISTS(m_cafe->loginPasswords(), QStringList{QStringLiteral("pa'ss 密码")});
    if (result == 1) {
        QCOMPARE(NetWorkWaitReady(0), 0); // left running for the program
        QCOMPARE(g_userId, QStringLiteral("cafe-7731"));
        COMPARE_LISTS(m_syncIntervals, QVector<int>{10000});
        // An accepted login also reads the option table; at least one such request must have
        // reached the console by the time the call returns.
        const auto options = m_cafe->peer().requests(
            [](const testpeer::Request &r) { return r.sql == QLatin1String("select [name],[value] from tOption"); });
        QVERIFY(!options.isEmpty());
    } else {
        QCOMPARE(NetWorkWaitReady(0), -1); // stopped again
        QVERIFY(g_userId.isEmpty());
        QVERIFY(m_syncIntervals.isEmpty());
    }
}

void TestLoginStep::loginWithoutServer()
{
    LoginCafe::writeSettings(kNobody, -1, -1, QString());
    QCOMPARE(LoginToServer(kNobody, QStringLiteral("x")), -1);
    QCOMPARE(NetWorkWaitReady(0), -1);
    // A second attempt starts the connection layer anew.
    LoginCafe::writeSettings(kConsole, -1, -1, QString());
    // The failure before must leave nothing behind that blocks a new start within the same
    // process.
    QCOMPARE(LoginToServer(kConsole, QStringLiteral("x")), 1);
}

// Two listed servers that never answer a connection attempt, whose names sort
// before the console's: their attempts cost twelve seconds a pass, longer than
// the login waits.
void TestLoginStep::loginNotHeldUpByServersThatDropConnects()
{
    UnansweredHost deadA(loopback::address(20));
    UnansweredHost deadB(loopback::address(21));
    QVERIFY(deadA.ok() && deadB.ok());
    testpeer::IpMgrRow a1;
    a1.server = QStringLiteral("a1");
    a1.ip = loopback::address(20);
    testpeer::IpMgrRow a2 = a1;
    a2.server = QStringLiteral("a2");
    a2.ip = loopback::address(21);
    // The rows go into the console's own server table, so the login learns of the two silent hosts
    // from the console it is trying to reach.
    QVERIFY(m_cafe->peer().seedIpMgr({a1, a2}));
    LoginCafe::writeSettings(kConsole, -1, -1, QString());

    // A login that waited for a whole pass over the servers would run out of time and give -1.
    QCOMPARE(LoginToServer(kConsole, QStringLiteral("pw")), 1);
    QCOMPARE(m_cafe->loginPasswords(), QStringList{QStringLiteral("pw")});
}

void TestLoginStep::attemptRunsOffTheGuiThread_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("result");
    QTest::newRow("accepted") << kConsole << 1;
    QTest::newRow("no server") << kNobody << -1;
}

// The dialog's attempt: the network part on a thread of its own, the outcome
// and an accepted login's GUI part (user id, game-list sync) on this thread.
void TestLoginStep::attemptRunsOffTheGuiThread()
{
    QFETCH(QString, address);
    QFETCH(int, result);
    LoginCafe::writeSettings(address, -1, -1, QString());
    // Stays null unless the sync is started, so in the accepted row it shows both that the call
    // came and on which thread.
    QThread *syncThread = nullptr;
    loginstep::Services services;
    services.startGameListSync = [&](int ms) {
        syncThread = QThread::currentThread();
        m_syncIntervals << ms;
    };
    loginstep::setServices(services);

    LoginAttempt attempt;
    // Attached before start(), so no signal can be missed however soon the attempt ends.
    QSignalSpy finished(&attempt, &LoginAttempt::finished);
    QVERIFY(attempt.start(QStringLiteral("pw")));
    QVERIFY(attempt.isRunning());
    // One attempt at a time: a second start is refused while the first runs, and the count of one
    // below shows that it adds no second outcome.
    QVERIFY(!attempt.start(QStringLiteral("pw")));
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 30000);
    QCOMPARE(finished.at(0).at(0).toInt(), result);
    QVERIFY(!attempt.isRunning());
    if (result == 1) {
        QCOMPARE(g_userId, QStringLiteral("cafe-7731"));
        QCOMPARE(m_syncIntervals, QVector<int>{10000});
        QCOMPARE(syncThread, QThread::currentThread());
        QCOMPARE(NetWorkWaitReady(0), 0);
    } else {
        QVERIFY(g_userId.isEmpty());
        QVERIFY(m_syncIntervals.isEmpty());
        QCOMPARE(NetWorkWaitReady(0), -1);
    }
    // Made on the attempt's thread, kept with the application's.
    QCOMPARE(DynamicManager::instance()->thread(), QCoreApplication::instance()->thread());
}

// Each refusal has its own message, but an unknown value, an error status and an absent server
// share one, just as they share the result -1.
void TestLoginStep::dialogLoginResult_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<LoginCafe::Answer>("answer");
    QTest::addColumn<int>("loginsuccess");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("tip");

    QTest::newRow("accepted") << kConsole << LoginCafe::Answer::Value << 0 << true << QString();
    QTest::newRow("remote access refused") << kConsole << LoginCafe::Answer::Value << -1 << false
                                           << QStringLiteral("禁止柏岭助手远程访问, 请先开启此选项。");
    QTest::newRow("wrong password") << kConsole << LoginCafe::Answer::Value << -2 << false
                                    << QStringLiteral("密码输入错误!");
    QTest::newRow("unknown value") << kConsole << LoginCafe::Answer::Value << 1 << false
                                   << QStringLiteral("连接服务器失败,地址可能有误.");
    QTest::newRow("error status") << kConsole << LoginCafe::Answer::ErrorStatus << 0 << false
                                  << QStringLiteral("连接服务器失败,地址可能有误.");
    QTest::newRow("no server") << kNobody << LoginCafe::Answer::Value << 0 << false
                               << QStringLiteral("连接服务器失败,地址可能有误.");
}

void TestLoginStep::dialogLoginResult()
{
    SKIP_DIALOG_UNDER_TSAN();
    QFETCH(QString, address);
    QFETCH(LoginCafe::Answer, answer);
    QFETCH(int, loginsuccess);
    QFETCH(bool, accepted);
    QFETCH(QString, tip);
    // Address 77 is in none of the rows, so finding the row's address in the settings afterwards
    // proves that the dialog wrote it.
    LoginCafe::writeSettings(loopback::address(77), 0, 0, QString());
    m_cafe->setLoginAnswer(answer, loginsuccess);

    LoginDownDlg *dialog = makeDialog(address, QStringLiteral("secret"));
    clickLogin(dialog);

    QCOMPARE(dialog->result() == QDialog::Accepted, accepted);
    QCOMPARE(dialog->form()->label_tip->text(), tip);
    // The label is shown after an accepted login too, where its text is empty.
    QVERIFY(!dialog->form()->label_tip->isHidden());
    // Written before the attempt, kept after a failure.
    QCOMPARE(ReadConfigString(ConfigKey::ServerIp), address);
    // A failed login keeps the new address but saves neither 记住密码 nor the password just typed.
    if (!accepted) {
        QCOMPARE(ReadConfigInt(ConfigKey::EnableRememberPwd), 0);
        QCOMPARE(LoginCafe::storedPassword(), QString());
    }
}

// The rows break several rules at once to fix the order of the checks: an empty address, then a
// malformed one, then the update server, then the missing password. The first rule broken gives
// the message.
void TestLoginStep::dialogChecksBeforeLogin_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("updateServer");
    QTest::addColumn<QString>("tip");

    QTest::newRow("empty address") << QString() << QStringLiteral("pw") << true
                                   << QStringLiteral("请输入控制台地址!");
    // Three parts, no password and an update server: the address message has to win over both of
    // the others.
    QTest::newRow("three parts") << loopback::prefix() << QString() << true
                                 << QStringLiteral("输入控制台地址非法!");
    QTest::newRow("empty last part") << loopback::prefix() + QLatin1Char('.') << QStringLiteral("pw") << true
                                     << QStringLiteral("输入控制台地址非法!");
    // Gets a message of its own, apart from other malformed addresses, since each part is a number
    // within range and the user needs to know what is wrong with it.
    QTest::newRow("leading zero") << loopback::prefix() + QStringLiteral(".01") << QStringLiteral("pw") << false
                                  << QStringLiteral("输入控制台地址非法,各段不能有前导0!");
    // The password is missing as well, so this row places the update server check before the
    // password check.
    QTest::newRow("update server here") << kConsole << QString() << true
                                        << QStringLiteral("不能在柏岭更新服务器上运行柏岭助手!");
    QTest::newRow("no password") << kConsole << QString() << false
                                 << QStringLiteral("请输入柏岭助手登录密码!");
}

void TestLoginStep::dialogChecksBeforeLogin()
{
    SKIP_DIALOG_UNDER_TSAN();
    QFETCH(QString, address);
    QFETCH(QString, password);
    QFETCH(bool, updateServer);
    QFETCH(QString, tip);
    LoginCafe::writeSettings(loopback::address(77), -1, -1, QString());
    if (updateServer)
        m_cafe->installUpdateServer();

    LoginDownDlg *dialog = makeDialog(address, password);
    clickLogin(dialog);

    QCOMPARE(dialog->form()->label_tip->text(), tip);
    QVERIFY(!dialog->form()->label_tip->isHidden());
    QCOMPARE(dialog->result(), int(QDialog::Rejected));
    // A login stopped by a check leaves the stored address alone, unlike an attempt that was made
    // and failed.
    QCOMPARE(ReadConfigString(ConfigKey::ServerIp), loopback::address(77));
    QVERIFY(m_cafe->loginPasswords().isEmpty());
    QCOMPARE(NetWorkWaitReady(0), -1);
}

void TestLoginStep::acceptedLoginSettings_data()
{
    QTest::addColumn<bool>("remember");
    QTest::addColumn<bool>("autoLogin");
    QTest::addColumn<QString>("storedBefore"); // "", "protected:<pw>" or "plain:<pw>"
    QTest::addColumn<int>("rememberAfter");
    QTest::addColumn<int>("autoAfter");
    QTest::addColumn<QString>("storedAfter"); // the password the stored value gives, "" for none

    QTest::newRow("remember") << true << false << QStringLiteral("protected:old") << 1 << 0
                              << QStringLiteral("typed-pw");
    QTest::newRow("remember and auto") << true << true << QString() << 1 << 1 << QStringLiteral("typed-pw");
    QTest::newRow("neither: stored password removed")
        << false << false << QStringLiteral("protected:old") << 0 << 0 << QString();
    QTest::newRow("neither: plain form removed") << false << false << QStringLiteral("plain:old") << 0 << 0 << QString();
    // The typed password is not saved because 记住密码 is off, but the old one stays, since the next
    // automatic login needs a password to send.
    QTest::newRow("auto without remember keeps the stored one")
        << false << true << QStringLiteral("protected:old") << 0 << 1 << QStringLiteral("old");
    // The password stays the same and only its form changes: "old" goes in as Base64 and has to
    // come out sealed.
    QTest::newRow("auto without remember rewrites a plain form")
        << false << true << QStringLiteral("plain:old") << 0 << 1 << QStringLiteral("old");
}

void TestLoginStep::acceptedLoginSettings()
{
    SKIP_DIALOG_UNDER_TSAN();
    QFETCH(bool, remember);
    QFETCH(bool, autoLogin);
    QFETCH(QString, storedBefore);
    QFETCH(int, rememberAfter);
    QFETCH(int, autoAfter);
    QFETCH(QString, storedAfter);
    QString stored;
    // The prefix is 10 characters long, so "protected:old" leaves "old" to be sealed; "plain:" is
    // 6. Sealing waits until here so that the data rows stay readable.
    if (storedBefore.startsWith(QLatin1String("protected:")))
        stored = PasswordVault::protect(storedBefore.mid(10), kConsole);
    else if (storedBefore.startsWith(QLatin1String("plain:")))
        stored = QString::fromLatin1(storedBefore.mid(6).toUtf8().toBase64());
    LoginCafe::writeSettings(kConsole, 0, 0, stored);

    LoginDownDlg *dialog = makeDialog(kConsole, QStringLiteral("typed-pw"));
    // Set directly: the boxes' own click rules are the dialog tests' matter.
    dialog->form()->checkBox_remember_pwd->setChecked(remember);
    dialog->form()->checkBox_autologin->setChecked(autoLogin);
    clickLogin(dialog);

    QCOMPARE(dialog->result(), int(QDialog::Accepted));
    QCOMPARE(ReadConfigInt(ConfigKey::EnableRememberPwd), rememberAfter);
    QCOMPARE(ReadConfigInt(ConfigKey::EnableAutoLogin), autoAfter);
    // The box ends ticked if either was set, while the setting written is 0 in the rows with
    // automatic login alone; box and setting differ there.
    QCOMPARE(dialog->form()->checkBox_remember_pwd->isChecked(), remember || autoLogin);
    const QString after = LoginCafe::storedPassword();
    if (storedAfter.isEmpty()) {
        QCOMPARE(after, QString());
    } else {
        QVERIFY2(PasswordVault::isProtectedForm(after), qPrintable(after));
        // A sealed value must not show the password inside its own text, whatever its form check
        // says.
        QVERIFY(!after.contains(storedAfter));
        QCOMPARE(PasswordVault::unprotect(after, kConsole, PasswordVault::kAutoLoginPlainChars), storedAfter);
    }
}

namespace {

// Counts the paint events a widget receives.
class PaintCounter : public QObject
{
public:
    // The counter is its own event filter. Qt drops a filter that has been destroyed, so it may go
    // before the widget it watches.
    explicit PaintCounter(QWidget *widget) { widget->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        // False passes the event on, so the widget still paints as usual.
        return false;
    }
};

// Without an override it gives the arrow, which spares callers the null check. An arrow therefore
// does not prove that an override is set.
Qt::CursorShape overrideShape()
{
    return QGuiApplication::overrideCursor() ? QGuiApplication::overrideCursor()->shape() : Qt::ArrowCursor;
}

} // namespace

// A console that never answers the login: the dialog goes on painting, its
// login button is off and a wait cursor shows until the attempt gives up.
void TestLoginStep::dialogStaysResponsiveDuringTheAttempt()
{
    SKIP_DIALOG_UNDER_TSAN();
    SetSocketIdleStepForTest(300); // the unanswered login gives up after three seconds
    m_cafe->setLoginAnswer(LoginCafe::Answer::Silent);
    LoginCafe::writeSettings(kConsole, 0, 0, QString());
    LoginDownDlg *dialog = makeDialog(kConsole, QStringLiteral("secret"));
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    PaintCounter counter(dialog);

    // Clicked directly, because clickLogin() would wait until the attempt is over and the state
    // during it could not be seen.
    dialog->form()->btnlogin->click();
    // The attempt is bound to fail with a tip, so an empty tip right after the click shows that
    // the click returned first.
    QVERIFY2(dialog->form()->label_tip->text().isEmpty(), "the click waited for the attempt");
    QVERIFY(!dialog->form()->btnlogin->isEnabled());
    QCOMPARE(overrideShape(), Qt::WaitCursor);
    // Waits until the login command has reached the console, so the paint check below falls in the
    // time when the attempt hangs without an answer.
    QVERIFY(m_cafe->peer().waitForRequests(
        1, [](const testpeer::Request &r) { return r.command == LoginCafe::kLoginCommand; }, 10000));
    const int before = counter.paints;
    // Only asks for a repaint; the paint event comes once the event loop runs again, which the
    // next line sees to.
    dialog->update();
    QTRY_VERIFY(counter.paints > before);
    // Still off, so the paint just counted happened during the attempt and not after it.
    QVERIFY(!dialog->form()->btnlogin->isEnabled());

    QTRY_COMPARE_WITH_TIMEOUT(dialog->form()->label_tip->text(), QStringLiteral("连接服务器失败,地址可能有误."), 30000);
    QVERIFY(dialog->form()->btnlogin->isEnabled());
    // Any other shape will do: the pointer may rest on the button, which has an override cursor of
    // its own.
    QVERIFY(overrideShape() != Qt::WaitCursor);
    QCOMPARE(dialog->result(), int(QDialog::Rejected));
    QCOMPARE(NetWorkWaitReady(0), -1); // stopped again
}

// With automatic login the dialog shows at once, waiting, and keeps the
// manual login for when the automatic one fails.
void TestLoginStep::autoLoginShowsTheDialogAtOnce()
{
    SKIP_DIALOG_UNDER_TSAN();
    SetSocketIdleStepForTest(300);
    m_cafe->setLoginAnswer(LoginCafe::Answer::Silent);
    LoginCafe::writeSettings(kConsole, 1, 1, PasswordVault::protect(QStringLiteral("auto-pw"), kConsole));
    bool sawWaitingDialog = false;
    QTimer probe;
    probe.setInterval(20);
    // The login step makes this dialog itself and gives no pointer to it, so the probe searches
    // the top-level windows. It fires from the event loop that runs while RunLoginStep() waits,
    // and one sighting is enough.
    connect(&probe, &QTimer::timeout, this, [&] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *dialog = qobject_cast<LoginDownDlg *>(w);
            // All three must hold at the same moment: on screen, login button off and wait cursor
            // set.
            if (dialog && dialog->isVisible() && !dialog->form()->btnlogin->isEnabled()
                && overrideShape() == Qt::WaitCursor)
                sawWaitingDialog = true;
        }
    });
    probe.start();
    DialogSeen seen;
    runDialogsInto(&seen, 0);

    QCOMPARE(RunLoginStep(), 0);
    probe.stop();

    QVERIFY2(sawWaitingDialog, "no waiting dialog showed during the automatic login");
    QCOMPARE(m_cafe->loginPasswords(), QStringList{QStringLiteral("auto-pw")});
    // The handler is called once, after the automatic login has failed; the waiting phase before
    // it does not count as a run.
    QCOMPARE(seen.runs, 1);
    QCOMPARE(seen.tip, QStringLiteral("自动登陆失败,请手动登陆!"));
    QVERIFY(seen.tipVisible);
}

void TestLoginStep::autoLoginOnlyForExactlyOne_data()
{
    QTest::addColumn<int>("autoLogin");
    QTest::addColumn<bool>("loggedInWithoutDialog");

    QTest::newRow("1") << 1 << true;
    QTest::newRow("0") << 0 << false;
    // The dialog shows 自动登录 ticked for 2, but that alone must not log anyone in.
    QTest::newRow("2") << 2 << false;
    QTest::newRow("-1") << -1 << false;
}

void TestLoginStep::autoLoginOnlyForExactlyOne()
{
    QFETCH(int, autoLogin);
    QFETCH(bool, loggedInWithoutDialog);
    SKIP_DIALOG_UNDER_TSAN(); // the automatic login, too, waits behind the dialog
    LoginCafe::writeSettings(kConsole, autoLogin, 1, PasswordVault::protect(QStringLiteral("auto-pw"), kConsole));
    m_cafe->acceptOnly(QStringLiteral("auto-pw"));
    DialogSeen seen;
    // The handler returns 0, so a result of 1 can come from the automatic login alone.
    runDialogsInto(&seen, 0);

    const int result = RunLoginStep();

    if (loggedInWithoutDialog) {
        QCOMPARE(result, 1);
        QCOMPARE(seen.runs, 0);
        COMPARE_LISTS(m_cafe->loginPasswords(), QStringList{QStringLiteral("auto-pw")});
        QCOMPARE(g_userId, QStringLiteral("cafe-7731"));
    } else {
        QCOMPARE(result, 0);
        QCOMPARE(seen.runs, 1);
        QVERIFY(!seen.tipVisible);
        QCOMPARE(seen.passwordBox, QStringLiteral("auto-pw")); // remembered, shown masked
        // The stored password is valid and the console would accept it, so an empty list shows
        // that no attempt was made, not that one failed.
        QVERIFY(m_cafe->loginPasswords().isEmpty());
    }
    QVERIFY(boxesShown().isEmpty());
}

// The two rows use different dialog results to show that RunLoginStep() passes on what the dialog
// returns, whichever it is.
void TestLoginStep::failedAutoLoginOpensDialogWithTip_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("sent");
    QTest::addColumn<int>("dialogResult");

    QTest::newRow("wrong stored password") << QStringLiteral("wrong") << QStringLiteral("wrong") << 1;
    // An empty password does not stop the automatic login: it is sent as it is, and the console
    // refuses it.
    QTest::newRow("empty stored password") << QString() << QString() << 0;
}

void TestLoginStep::failedAutoLoginOpensDialogWithTip()
{
    SKIP_DIALOG_UNDER_TSAN();
    QFETCH(QString, stored);
    QFETCH(QString, sent);
    QFETCH(int, dialogResult);
    LoginCafe::writeSettings(kConsole, 1, 1,
                             stored.isEmpty() ? QString() : PasswordVault::protect(stored, kConsole));
    m_cafe->acceptOnly(QStringLiteral("right"));
    DialogSeen seen;
    runDialogsInto(&seen, dialogResult);

    QCOMPARE(RunLoginStep(), dialogResult);

    COMPARE_LISTS(m_cafe->loginPasswords(), QStringList{sent});
    QCOMPARE(seen.runs, 1);
    QVERIFY(seen.tipVisible);
    QCOMPARE(seen.tip, QStringLiteral("自动登陆失败,请手动登陆!"));
    QCOMPARE(NetWorkWaitReady(0), -1);
}

void TestLoginStep::autoLoginRefusedOnUpdateServer()
{
    SKIP_DIALOG_UNDER_TSAN();
    LoginCafe::writeSettings(kConsole, 1, 1, PasswordVault::protect(QStringLiteral("pw"), kConsole));
    m_cafe->installUpdateServer();
    DialogSeen seen;
    runDialogsInto(&seen, 0);

    QCOMPARE(RunLoginStep(), 0);

    // The reason appears in a message box, while the dialog that follows carries just the general
    // tip about the failed automatic login.
    QCOMPARE(boxesShown(), QStringList{QStringLiteral("错误|不能在柏岭更新服务器上运行柏岭助手!")});
    QCOMPARE(seen.runs, 1);
    QCOMPARE(seen.tip, QStringLiteral("自动登陆失败,请手动登陆!"));
    QVERIFY(m_cafe->loginPasswords().isEmpty());
    // Not one connection was accepted, so the refusal comes before any network work.
    QCOMPARE(m_cafe->peer().acceptedConnections(), quint64(0));
}

void TestLoginStep::settingsFolderCreatedWhenMissing()
{
    SKIP_DIALOG_UNDER_TSAN();
    const QString folder = m_cafe->folder() + QStringLiteral("/config");
    // The test means something only if the folder is absent at the start, so no settings are
    // written here beforehand.
    QVERIFY(!QFileInfo::exists(folder));
    DialogSeen seen;
    runDialogsInto(&seen, 1);

    QCOMPARE(RunLoginStep(), 1);

    QVERIFY(QFileInfo(folder).isDir());
    QVERIFY(!QFileInfo::exists(configFilePath())); // only the folder
    QCOMPARE(seen.runs, 1);
    // Missing settings count as automatic login switched off, not as one that failed, so there is
    // no tip.
    QVERIFY(!seen.tipVisible);
    QVERIFY(boxesShown().isEmpty());
}

void TestLoginStep::settingsFolderCannotBeCreated()
{
    SKIP_DIALOG_UNDER_TSAN();
    // A plain file that already has the folder's name makes creating the folder fail on any
    // platform, without touching permissions.
    QFile blocker(m_cafe->folder() + QStringLiteral("/config"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    DialogSeen seen;
    runDialogsInto(&seen, 1);

    // The handler would have returned 1, so 0 shows that the step ended before it came to a
    // dialog.
    QCOMPARE(RunLoginStep(), 0);

    QCOMPARE(boxesShown(), QStringList{QStringLiteral("错误|配置目录创建失败,请手动创建!")});
    QCOMPARE(seen.runs, 0);
}

void TestLoginStep::rememberedPasswordRoundTrip()
{
    SKIP_DIALOG_UNDER_TSAN();
    m_cafe->acceptOnly(QStringLiteral("密码-pw'1"));
    LoginCafe::writeSettings(QString(), 0, 0, QString());
    LoginDownDlg *dialog = makeDialog(kConsole, QStringLiteral("密码-pw'1"));
    dialog->form()->checkBox_autologin->click(); // ticks 记住密码 too
    clickLogin(dialog);
    QCOMPARE(dialog->result(), int(QDialog::Accepted));
    // The first dialog is dropped before the second login, as it would be between two starts of
    // the program.
    m_dialog.reset();

    const QString stored = LoginCafe::storedPassword();
    QVERIFY(PasswordVault::isProtectedForm(stored));
    QVERIFY(!stored.contains(QStringLiteral("密码")));
    // Base64 is the unsealed form, so finding it inside the stored value would mean the password
    // could simply be read back.
    QVERIFY(!stored.contains(QString::fromLatin1(QStringLiteral("密码-pw'1").toUtf8().toBase64())));

    // The next start logs in with it, without the dialog.
    NetWorkMgr::Instance().ResetForTest();
    DialogSeen seen;
    runDialogsInto(&seen, 0);
    QCOMPARE(RunLoginStep(), 1);
    QCOMPARE(seen.runs, 0);
    // One entry from the dialog and one from the automatic login, both identical after the trip
    // through the settings. The outer parentheses keep the comma in the list from splitting the
    // macro's arguments.
    COMPARE_LISTS(m_cafe->loginPasswords(), (QStringList{QStringLiteral("密码-pw'1"), QStringLiteral("密码-pw'1")}));
}

void TestLoginStep::storedPasswordForms_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("sent");
    QTest::addColumn<bool>("rewrittenProtected");

    const QString sealed = PasswordVault::protect(QStringLiteral("form-pw"), kConsole);
    QString tampered = sealed;
    const int middle = tampered.size() / 2;
    // Swaps one character for A, or for B if it already is A, so the value is certain to change
    // and keeps its length.
    tampered[middle] = tampered[middle] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');

    QTest::newRow("protected") << sealed << QStringLiteral("form-pw") << true;
    QTest::newRow("plain Base64 of earlier versions")
        << QStringLiteral("Zm9ybS1wdw==") << QStringLiteral("form-pw") << true;
    QTest::newRow("tampered") << tampered << QString() << false;
    // Intact but sealed for kElsewhere. It gives no password for kConsole, so an empty one is
    // sent, just as for the tampered value.
    QTest::newRow("bound to another address")
        << PasswordVault::protect(QStringLiteral("form-pw"), kElsewhere) << QString() << false;
}

void TestLoginStep::storedPasswordForms()
{
    QFETCH(QString, stored);
    QFETCH(QString, sent);
    QFETCH(bool, rewrittenProtected);
    SKIP_DIALOG_UNDER_TSAN();
    // An empty value would pass for a password that was never stored and test something else, so
    // sealing must have given a result.
    QVERIFY(!stored.isEmpty());
    LoginCafe::writeSettings(kConsole, 1, 1, stored);
    m_cafe->acceptOnly(QStringLiteral("form-pw"));
    DialogSeen seen;
    runDialogsInto(&seen, 0);

    const int result = RunLoginStep();

    COMPARE_LISTS(m_cafe->loginPasswords(), QStringList{sent});
    const QString after = LoginCafe::storedPassword();
    if (rewrittenProtected) {
        // The handler returns 0, so 1 means the stored form was read correctly and accepted
        // without the dialog.
        QCOMPARE(result, 1);
        QVERIFY(PasswordVault::isProtectedForm(after));
        QCOMPARE(PasswordVault::unprotect(after, kConsole, PasswordVault::kAutoLoginPlainChars),
                 QStringLiteral("form-pw"));
    } else {
        QCOMPARE(result, 0);
        QCOMPARE(seen.tip, QStringLiteral("自动登陆失败,请手动登陆!"));
        QCOMPARE(seen.passwordBox, QString()); // nothing usable to show either
        QCOMPARE(after, stored);               // a failed login changes no setting
    }
}

QTEST_MAIN(TestLoginStep)
#include "tst_loginstep.moc"
