/*
 * Takes the program from its stored settings to a logged-in session, or back to a stopped
 * connection layer when the login fails. RunLoginStep chooses between a login behind the waiting
 * dialog and a manual one. The network work is in connectAndLogin, which may run on a worker
 * thread; completeAcceptedLogin must follow on the GUI thread after an accepted result, and
 * LoginToServer chains the two. The remembered password passes through PasswordVault together with
 * the console address, so the two have to match when it is read back.
 */
#include "LoginStep.h"

#include "LoginDownDlg.h"
#include "connection/ConfigFile.h"
#include "connection/NetWork.h"
#include "connection/SocketPrimitives.h"
#include "dataaccess/ClientInfoStore.h"
#include "dataaccess/DbServiceManager.h"
#include "dataaccess/DynamicManager.h"
#include "dataaccess/LoginResult.h"
#include "platform/ExecutablePath.h"
#include "platform/Socket.h"
#include "platform/UpdateServerCheck.h"
#include "shell/platform/PasswordVault.h"
#include "widgets/VnMessageBox.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QThread>

// A later login that yields no id leaves the earlier value in place, since completeAcceptedLogin
// skips an empty one.
QString g_userId;

namespace loginstep {
namespace {

// Reads the whole stored value: the vault applies the plain form's limits itself.
constexpr int kStoredPasswordUnits = 4096;

// Built at the first call, so setServices does not depend on the order in which static objects of
// other source files are initialised.
Services &services()
{
    static Services s;
    return s;
}

DialogRunner &dialogRunner()
{
    static DialogRunner runner;
    return runner;
}

// Any result of exec other than Accepted counts as 0; a runner's number is passed on as it is.
int runDialog(LoginDownDlg &dialog)
{
    if (dialogRunner())
        return dialogRunner()(dialog);
    return dialog.exec() == QDialog::Accepted ? 1 : 0;
}

// The value as it is stored, protected or plain; decoding is left to PasswordVault::unprotect.
QString storedPassword()
{
    return ReadConfigString(ConfigKey::Password, kStoredPasswordUnits, QString());
}

QString consoleAddress()
{
    return ReadConfigString(ConfigKey::ServerIp, kConfigTextUnits, QString());
}

// A login run on a thread of its own makes the process-wide objects there;
// they belong with the application, whose thread outlives it.
void keepOnApplicationThread(QObject *object)
{
    QCoreApplication *app = QCoreApplication::instance();
    // Qt lets an object be pushed only from the thread it lives in, so one that already lives
    // elsewhere is left alone. At a second login from a worker the object already belongs to the
    // application's thread and nothing happens; on that thread itself no move is needed.
    if (app && object->thread() == QThread::currentThread() && app->thread() != QThread::currentThread())
        object->moveToThread(app->thread());
}

void showRefusedOnUpdateServer()
{
    VnMessageBox::critical(QStringLiteral("错误"), QStringLiteral("不能在柏岭更新服务器上运行柏岭助手!"), nullptr);
}

} // namespace

void setServices(Services s)
{
    services() = std::move(s);
}

void setDialogRunnerForTest(DialogRunner runner)
{
    dialogRunner() = std::move(runner);
}

bool isRefusedOnUpdateServer(const QString &address)
{
    const quint32 value = platform::parseIPv4(address);
    // The installation is looked up only for a local address; for any other the left side already
    // decides.
    return IsLocalAddress(value, true) && platform::isUpdateServerInstalled();
}

QString readRememberedPassword(int plainFormMaxChars, bool *wasPlainForm)
{
    return readRememberedPasswordFor(consoleAddress(), plainFormMaxChars, wasPlainForm);
}

QString readRememberedPasswordFor(const QString &address, int plainFormMaxChars, bool *wasPlainForm)
{
    return PasswordVault::unprotect(storedPassword(), address, plainFormMaxChars, wasPlainForm);
}

bool writeRememberedPassword(const QString &password, const QString &address)
{
    const QString sealed = PasswordVault::protect(password, address);
    // An empty result means that sealing failed. The && then skips the write, so a failure cannot
    // replace a usable stored value with nothing.
    return !sealed.isEmpty() && WriteConfigString(ConfigKey::Password, sealed);
}

// The callers here run this only after an accepted login, so a plain value is resealed once the
// server has confirmed it.
void upgradePlainRememberedPassword()
{
    const QString stored = storedPassword();
    if (stored.isEmpty() || PasswordVault::isProtectedForm(stored))
        return;
    bool plain = false;
    const QString password =
        PasswordVault::unprotect(stored, consoleAddress(), PasswordVault::kAutoLoginPlainChars, &plain);
    // A value that decodes to nothing stays as stored instead of being replaced by a sealed empty
    // password.
    if (plain && !password.isEmpty())
        writeRememberedPassword(password, consoleAddress());
}

void forgetRememberedPassword()
{
    WriteConfigString(ConfigKey::Password, QString());
}

} // namespace loginstep

namespace loginstep {

int connectAndLogin(const QString &password, QString *userId)
{
    // Zero means started. With any other value the block below is skipped and LoginNoConnection
    // stands as the result.
    const int started = NetWorkInit();
    // Made after the connection layer's manager, so that it goes before it at exit.
    DynamicManager *live = DynamicManager::instance();
    keepOnApplicationThread(live);
    int result = LoginNoConnection;
    if (started == 0) {
        // The console server's links are all the login needs; other servers'
        // connection attempts go on meanwhile.
        NetWorkWaitConsoleReady(kReadyWaitMs);
        live->init();
        const int success = live->login(password);
        // login has its own codes, with 0 for success; MapLoginResult turns the others into the
        // results that callers test.
        if (success == 0) {
            DbServiceManager *cache = DbServiceManager::instance();
            keepOnApplicationThread(cache);
            cache->load();
            ClientInfoStore::instance()->load();
            live->load();
            QString id;
            // Read after cache->load(), because the option comes from that store; the caller may
            // pass a null userId if it does not want the id.
            cache->option(QStringLiteral("userid"), id, QString());
            if (userId)
                *userId = id;
            // Leaves without release or NetWorkUninit: the connection layer has to stay up for the
            // session that now begins.
            return LoginAccepted;
        }
        result = MapLoginResult(success);
    }
    // A connection layer that did not start is a failed connection, never a refusal.
    live->release();
    NetWorkUninit();
    return result;
}

void completeAcceptedLogin(const QString &userId)
{
    if (!userId.isEmpty())
        g_userId = userId;
    if (services().startGameListSync)
        services().startGameListSync(kGameListSyncIntervalMs);
}

} // namespace loginstep

int LoginToServer(const QString &address, const QString &password)
{
    Q_UNUSED(address) // the connection layer reads serverip
    QString userId;
    const int result = loginstep::connectAndLogin(password, &userId);
    if (result == LoginAccepted)
        loginstep::completeAcceptedLogin(userId);
    return result;
}

int AutoLogin()
{
    const QString address = ReadConfigString(ConfigKey::ServerIp, kConfigTextUnits, QString());
    if (loginstep::isRefusedOnUpdateServer(address)) {
        loginstep::showRefusedOnUpdateServer();
        // The same number as the server's refusal of remote access, so a caller cannot tell the
        // two apart by the result.
        return -2;
    }
    bool plain = false;
    const QString password = loginstep::readRememberedPassword(PasswordVault::kAutoLoginPlainChars, &plain);
    const int result = LoginToServer(address, password);
    if (result == LoginAccepted && plain)
        loginstep::upgradePlainRememberedPassword();
    return result;
}

int RunLoginStep()
{
    // Sockets need no library start-up here.
    if (QFileInfo::exists(configFilePath())) {
        // Only the value 1 starts the automatic login; 0, 2 or any other number leads to the
        // manual dialog.
        if (ReadConfigInt(ConfigKey::EnableAutoLogin) == 1) {
            // One dialog serves both stages: after a failed automatic login the operator goes on
            // by hand in the same window.
            LoginDownDlg dialog;
            const QString address = ReadConfigString(ConfigKey::ServerIp, kConfigTextUnits, QString());
            if (loginstep::isRefusedOnUpdateServer(address)) {
                loginstep::showRefusedOnUpdateServer();
            } else {
                // The dialog shows at once and waits while the login runs behind it.
                bool plain = false;
                const QString password =
                    loginstep::readRememberedPassword(PasswordVault::kAutoLoginPlainChars, &plain);
                const int result = dialog.runAutoLogin(password);
                // Tested before the closed flag, so a login that was accepted still counts when
                // the dialog was closed meanwhile.
                if (result == LoginAccepted) {
                    if (plain)
                        loginstep::upgradePlainRememberedPassword();
                    return 1;
                }
                if (dialog.closedDuringAutoLogin())
                    return 0;
            }
            dialog.showTip(QStringLiteral("自动登陆失败,请手动登陆!"));
            return loginstep::runDialog(dialog);
        }
        LoginDownDlg dialog;
        return loginstep::runDialog(dialog);
    }

    const QString folder = platform::executableDir() + QStringLiteral("config");
    if (!QFileInfo(folder).isDir())
        QDir().mkpath(folder);
    // The folder itself decides, not mkpath's return value. A new QFileInfo is needed because an
    // object may keep what it read earlier; a plain file named config fails here too.
    if (QFileInfo(folder).isDir()) {
        LoginDownDlg dialog;
        return loginstep::runDialog(dialog);
    }
    VnMessageBox::critical(QStringLiteral("错误"), QStringLiteral("配置目录创建失败,请手动创建!"), nullptr);
    return 0;
}
