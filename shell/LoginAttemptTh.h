#pragma once

#include "connection/LThObj.h"

#include <QString>

#include <mutex>

// The worker of LoginAttempt: each pass runs the network part of one login
// (loginstep::connectAndLogin) with the password it was given, keeps the
// outcome, pauses itself and emits attemptDone. The GUI thread takes the
// outcome as a copy with takeOutcome.
class LoginAttemptTh : public LThObj
{
    Q_OBJECT
public:
    LoginAttemptTh();
    ~LoginAttemptTh() override;

    // Before start(): the password of the next attempt.
    void setPassword(const QString &password);
    // The last attempt's result, and the user id of an accepted one.
    int takeOutcome(QString *userId);

    bool doWork(int *first, int *second, QString *resultText) override;

signals:
    void attemptDone();

private:
    std::mutex m_lock; // the three below
    QString m_password;
    int m_result = 0;
    QString m_userId;
};
