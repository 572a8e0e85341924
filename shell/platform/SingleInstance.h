#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QLocalServer;
class QLocalSocket;

// One running assistant per user. The first start holds an exclusive flock on a
// file in the user's runtime folder (released by the kernel when the process
// dies, however it dies) and listens on a local socket; a second start asks the
// first, through that socket, to restore and raise its window and ends.
//
// Typical use in main:
//   SingleInstance instance;
//   switch (instance.claim()) {
//   case SingleInstance::Claim::NoLock: return SingleInstance::kExitNoLock;
//   case SingleInstance::Claim::Other:  return instance.askOtherToRaise(); // needs the app
//   case SingleInstance::Claim::First:  instance.listen(); ...
//   }
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    enum class Claim { First, Other, NoLock };

    // Exit codes of a start that does not run the program.
    static constexpr int kExitNoLock = -1;
    static constexpr int kExitNoneFound = 0;
    static constexpr int kExitBroughtForward = 1;

    static constexpr int kDefaultAnswerTimeoutMs = 3000;

    struct Names
    {
        QString lockFile;   // path of the file that is locked
        QString serverName; // a full path: the local socket lives there
    };
    // blassistant.lock and blassistant.sock in XDG_RUNTIME_DIR (or Qt's runtime
    // location); empty names when there is no runtime folder.
    static Names defaultNames();

    explicit SingleInstance(Names names = defaultNames(), QObject *parent = nullptr);
    ~SingleInstance() override;

    // Takes the lock; needs no application object. Claim again after NoLock or
    // Other is allowed; after First it answers First.
    Claim claim();

    // Starts answering second starts (First only; needs a QCoreApplication).
    // A socket left behind by a dead first instance is removed. False, with the
    // cause in errorString(), when the socket cannot be opened.
    bool listen();

    // A second start's request: kExitBroughtForward when the first instance
    // raised its window, kExitNoneFound when it has none to raise, cannot be
    // reached or does not answer within the time-out (for example while its
    // GUI thread is busy logging in). Needs a QCoreApplication.
    int askOtherToRaise(int timeoutMs = kDefaultAnswerTimeoutMs) const;

    // Runs on the GUI thread for each request; true when a window was restored
    // and raised. Without a handler every request is answered "none found".
    using RaiseHandler = std::function<bool()>;
    void setRaiseHandler(RaiseHandler handler);

    const Names &names() const { return m_names; }
    QString errorString() const { return m_error; }

signals:
    // A second start's request was answered (raised or not).
    void requestAnswered(bool raised);
    // A request that was malformed or whose sender had already given up.
    void requestDropped();

private:
    void onNewConnection();
    void onRequestData(QLocalSocket *socket);

    Names m_names;
    int m_lockFd = -1;
    QLocalServer *m_server = nullptr;
    RaiseHandler m_raise;
    QString m_error;
};
