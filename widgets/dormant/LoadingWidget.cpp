/*
 * Shows a waiting text while an owned worker thread runs, and ends when the worker reports its
 * code. Replacing the worker, closing and destruction all go through releaseWorker(), which blocks
 * the calling thread for at most the set wait time.
 */
#include "LoadingWidget.h"

#include <QLabel>
#include <QThread>
#include <QVBoxLayout>

LoadingWidget::LoadingWidget(QWidget *parent)
    : QDialog(parent)
{
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    auto *layout = new QVBoxLayout(this);
    auto *label = new QLabel(QStringLiteral("正在加载..."), this);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
}

LoadingWidget::~LoadingWidget()
{
    releaseWorker();
}

void LoadingWidget::setWorker(QThread *worker)
{
    releaseWorker();
    m_worker = worker;
    if (!m_worker)
        return;
    // Connected before start(), so that a worker that reports at once is still heard.
    connect(m_worker, SIGNAL(startNetworkFinished(int)), this, SLOT(onStartNetworkFinish(int)));
    m_worker->start();
}

void LoadingWidget::onCloseEvent()
{
    // Cut before the wait, so that a report emitted during it does not replace state 2 or end the
    // dialog.
    if (m_worker)
        disconnect(m_worker, SIGNAL(startNetworkFinished(int)), this, SLOT(onStartNetworkFinish(int)));
    m_state = 2;
    releaseWorker();
}

void LoadingWidget::onStartNetworkFinish(int errorCode)
{
    m_state = errorCode;
    done(0);
}

void LoadingWidget::releaseWorker()
{
    QThread *worker = m_worker;
    m_worker = nullptr;
    if (!worker)
        return;
    // quit() ends only an event loop; a run() without one has to return by itself.
    worker->quit();
    if (worker->wait(static_cast<unsigned long>(qMax(0, m_workerWaitMs)))) {
        delete worker;
        return;
    }
    // Still busy: the dialog goes on without it, and the worker is deleted
    // once its thread has ended.
    disconnect(worker, nullptr, this, nullptr);
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    // Covers a thread that ended after the wait but before the connect, whose finished() would
    // have gone unheard.
    if (worker->isFinished())
        worker->deleteLater();
}
