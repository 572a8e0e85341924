#include "MaxOnlineQuery.h"

#include "dataaccess/DynamicManager.h"

#include <QThread>

#include <atomic>

namespace {

int queryService(QString &errorText)
{
    return DynamicManager::instance()->queryMaxOnlineCount(errorText);
}

std::atomic<MaxOnlineQuery::Query> g_query{&queryService};

} // namespace

// Runs the query on the query thread. Calls in and results out go through Qt's
// queued slots and signals, so that no object crosses the threads by hand.
class MaxOnlineWorker : public QObject
{
    Q_OBJECT
public slots:
    void run()
    {
        QString errorText;
        const int count = g_query.load()(errorText);
        emit done(count, errorText);
    }

signals:
    void done(int count, const QString &errorText);
};

MaxOnlineQuery::MaxOnlineQuery(QObject *parent)
    : QObject(parent)
    , m_thread(new QThread)
{
    auto *worker = new MaxOnlineWorker;
    m_worker = worker;
    m_thread->setObjectName(QStringLiteral("MaxOnlineQuery"));
    worker->moveToThread(m_thread);
    connect(m_thread, &QThread::finished, worker, &QObject::deleteLater);
    connect(worker, &MaxOnlineWorker::done, this, [this](int count, const QString &errorText) {
        m_busy = false;
        emit answered(count, errorText);
    });
    m_thread->start();
}

MaxOnlineQuery::~MaxOnlineQuery()
{
    // A query under way ends first; its answer is dropped with this object.
    m_thread->quit();
    m_thread->wait();
    delete m_thread;
}

bool MaxOnlineQuery::request()
{
    if (m_busy)
        return false;
    m_busy = true;
    QMetaObject::invokeMethod(m_worker, "run", Qt::QueuedConnection);
    return true;
}

void MaxOnlineQuery::setQueryForTest(Query query)
{
    g_query.store(query ? query : &queryService);
}

#include "MaxOnlineQuery.moc"
