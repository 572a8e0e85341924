#include "LoginAttemptTh.h"

#include "LoginStep.h"
#include "dataaccess/LoginResult.h"

LoginAttemptTh::LoginAttemptTh()
    : LThObj(nullptr)
{
    // Paused between attempts it waits for the next start without polling.
    setInterval(0);
}

LoginAttemptTh::~LoginAttemptTh()
{
    shutdown(); // a pass under way ends within its own time-outs
}

void LoginAttemptTh::setPassword(const QString &password)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_password = password;
}

int LoginAttemptTh::takeOutcome(QString *userId)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (userId)
        *userId = m_userId;
    return m_result;
}

bool LoginAttemptTh::doWork(int *, int *, QString *)
{
    QString password;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        password.swap(m_password);
    }
    QString userId;
    const int result = loginstep::connectAndLogin(password, &userId);
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_result = result;
        m_userId = userId;
    }
    pause(); // one attempt per start
    emit attemptDone();
    return true;
}
