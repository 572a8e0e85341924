/*
 * Runs the work on a std::thread that ends by setting m_workDone; the timer on the owner's thread
 * sees the flag, joins the thread and makes the callback.
 */
#include "BackgroundCall.h"

#include "platform/ThreadName.h"

#include <QTimer>

BackgroundCall::BackgroundCall(QObject *parent)
    : QObject(parent)
    , m_poll(new QTimer(this))
{
    m_poll->setInterval(kPollMs);
    connect(m_poll, &QTimer::timeout, this, &BackgroundCall::poll);
}

BackgroundCall::~BackgroundCall()
{
    if (m_thread.joinable())
        m_thread.join();
}

bool BackgroundCall::start(std::function<void()> work, std::function<void()> done)
{
    // Still joinable until poll() has joined it, even when the work has ended.
    if (m_thread.joinable())
        return false;
    m_done = std::move(done);
    m_workDone = false;
    const QString name = objectName().isEmpty() ? QStringLiteral("BackgroundCall") : objectName();
    m_thread = std::thread([this, name, work = std::move(work)] {
        platform::setCurrentThreadName(name);
        work();
        m_workDone = true;
    });
    m_poll->start();
    return true;
}

void BackgroundCall::poll()
{
    if (!m_workDone)
        return;
    m_poll->stop();
    m_thread.join();
    // Taken out after the join and before the call, so that the callback may itself call start().
    const std::function<void()> done = std::move(m_done);
    m_done = nullptr;
    if (done)
        done();
    emit finished();
}
