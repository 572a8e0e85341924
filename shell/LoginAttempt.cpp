/*
 * Passes one password at a time to a worker thread and completes an accepted login on the GUI
 * thread before listeners hear of it.
 */
#include "LoginAttempt.h"

#include "LoginAttemptTh.h"
#include "LoginStep.h"
#include "dataaccess/LoginResult.h"

LoginAttempt::LoginAttempt(QObject *parent)
    : QObject(parent)
    , m_worker(std::make_unique<LoginAttemptTh>())
{
    // Queued: the worker emits on its own thread.
    connect(m_worker.get(), &LoginAttemptTh::attemptDone, this, &LoginAttempt::onAttemptDone,
            Qt::QueuedConnection);
}

LoginAttempt::~LoginAttempt() = default;

bool LoginAttempt::start(const QString &password)
{
    if (m_running)
        return false;
    m_running = true;
    m_worker->setPassword(password);
    m_worker->start();
    return true;
}

void LoginAttempt::onAttemptDone()
{
    QString userId;
    const int result = m_worker->takeOutcome(&userId);
    // Cleared before finished is emitted, so that a listener can start the next attempt from its
    // own slot.
    m_running = false;
    if (result == LoginAccepted)
        loginstep::completeAcceptedLogin(userId);
    emit finished(result);
}
