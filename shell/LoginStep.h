#pragma once

#include <QString>

#include <functional>

class LoginDownDlg;

// The cafe's user id: the management service's option "userid", kept at an
// accepted login when it is not empty. GUI thread only.
extern QString g_userId;

namespace loginstep {

// How long a login waits for the connection layer's first cycle.
constexpr int kReadyWaitMs = 10000;
// The game-list synchronisation's interval from an accepted login on.
constexpr int kGameListSyncIntervalMs = 10000;

// What an accepted login starts besides the caches; main fills it once.
struct Services
{
    // Starts the game-list synchronisation with the interval.
    std::function<void(int intervalMs)> startGameListSync;
};
void setServices(Services services);

// Test seam: runs the fully built dialog in place of its modal run and returns
// the dialog's result. An empty runner restores the modal run.
using DialogRunner = std::function<int(LoginDownDlg &dialog)>;
void setDialogRunnerForTest(DialogRunner runner);

// Whether a login to the address must be refused: it is one of this machine's
// addresses (loopback included) and the update server is installed here.
bool isRefusedOnUpdateServer(const QString &address);

// The remembered password for the console address in serverip; a plain-form
// value is decoded from its first plainFormMaxChars characters.
QString readRememberedPassword(int plainFormMaxChars, bool *wasPlainForm = nullptr);
// The same for another address: empty unless the password was sealed for it
// (a plain-form value, bound to no address, is read for any).
QString readRememberedPasswordFor(const QString &address, int plainFormMaxChars, bool *wasPlainForm = nullptr);
// Stores the password in protected form for the address. False when it could
// not be protected or written; the stored value is then unchanged.
bool writeRememberedPassword(const QString &password, const QString &address);
// Rewrites a plain-form value in protected form; nothing else changes.
void upgradePlainRememberedPassword();
void forgetRememberedPassword();

// The network part of one login attempt, on any thread: starts the connection
// layer, then the data access's login object (in this order: it goes first at
// exit), waits for the console server's links, sends the login and, when it is
// accepted, loads the caches and reads the option "userid" into *userId. A
// failed attempt stops the connection layer again. LoginToServer's results.
int connectAndLogin(const QString &password, QString *userId);

// The GUI thread's part of an accepted login: keeps the user id and starts the
// game-list synchronisation.
void completeAcceptedLogin(const QString &userId);

} // namespace loginstep

// 1 when the operator is logged in and the main window may open, 0 otherwise.
// An automatic login runs behind the dialog, which shows at once and waits.
int RunLoginStep();

// The result of LoginToServer, or -2 when the login is refused on the update
// server; on the calling thread, without a dialog.
int AutoLogin();

// One login attempt on the calling thread: 1 accepted, -1 no connection or no
// valid reply, -2 the server does not allow remote access by the assistant, -3
// wrong password. The connection layer takes the console address from
// serverip; the address argument is not used. A failed attempt stops the
// connection layer again. The dialog runs the same attempt off the GUI thread
// (LoginAttempt).
int LoginToServer(const QString &address, const QString &password);
