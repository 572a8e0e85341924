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

MaxOnlineQuery::MaxOnlineQuery(QObject *parent)
    : QObject(parent)
    , m_thread(new QThread)
    , m_worker(new QObject)
{
    m_thread->setObjectName(QStringLiteral("MaxOnlineQuery"));
    m_worker->moveToThread(m_thread);
    connect(m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread->start();
}

MaxOnlineQuery::~MaxOnlineQuery()
{
    m_thread->quit();
    m_thread->wait();
    delete m_thread;
}

bool MaxOnlineQuery::request()
{
    if (m_busy)
        return false;
    m_busy = true;
    const Query query = g_query.load();
    // The destructor waits for the thread, so this object outlives the query;
    // the answer is queued to it and dropped by Qt if it has gone meanwhile.
    QMetaObject::invokeMethod(m_worker, [this, query] {
        QString errorText;
        const int count = query(errorText);
        QMetaObject::invokeMethod(
            this,
            [this, count, errorText] {
                m_busy = false;
                emit answered(count, errorText);
            },
            Qt::QueuedConnection);
    }, Qt::QueuedConnection);
    return true;
}

void MaxOnlineQuery::setQueryForTest(Query query)
{
    g_query.store(query ? query : &queryService);
}
