#include "BackgroundCall.h"

#include <QThread>

BackgroundCall::BackgroundCall(QObject *parent)
    : QObject(parent)
{
}

BackgroundCall::~BackgroundCall()
{
    if (m_thread) {
        m_thread->wait();
        delete m_thread;
    }
}

bool BackgroundCall::start(std::function<void()> work, std::function<void()> done)
{
    if (m_thread)
        return false;
    m_done = std::move(done);
    m_thread = QThread::create(std::move(work));
    m_thread->setObjectName(objectName().isEmpty() ? QStringLiteral("BackgroundCall") : objectName());
    connect(m_thread, &QThread::finished, this, &BackgroundCall::onThreadFinished, Qt::QueuedConnection);
    m_thread->start();
    return true;
}

void BackgroundCall::onThreadFinished()
{
    QThread *thread = m_thread;
    m_thread = nullptr;
    thread->wait();
    delete thread;
    const std::function<void()> done = std::move(m_done);
    m_done = nullptr;
    if (done)
        done();
    emit finished();
}
