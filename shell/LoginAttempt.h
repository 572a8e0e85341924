#pragma once

#include <QObject>
#include <QString>

#include <memory>

class LoginAttemptTh;

// One login attempt off the GUI thread: the connection layer's start, the
// login exchange and the cache loads (loginstep::connectAndLogin) run on a
// worker thread, so that the dialog keeps painting. The outcome comes back to
// the GUI thread by a queued signal and a copy; this object then runs the
// accepted login's GUI part (user id, game-list synchronisation) and emits
// finished.
class LoginAttempt : public QObject
{
    Q_OBJECT
public:
    explicit LoginAttempt(QObject *parent = nullptr);
    // Waits for an attempt under way: its own time-outs bound it.
    ~LoginAttempt() override;

    // Starts an attempt with the password; false while one runs. GUI thread.
    bool start(const QString &password);
    bool isRunning() const { return m_running; }

signals:
    // LoginToServer's result, on the GUI thread.
    void finished(int result);

private:
    void onAttemptDone();

    std::unique_ptr<LoginAttemptTh> m_worker;
    bool m_running = false;
};
