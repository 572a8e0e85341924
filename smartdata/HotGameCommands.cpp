/*
 * Sends repair and update commands for games one after another on a single worker thread. repair
 * and setUpdate queue a job; workLoop runs it, logs its failures and stores them, and deliver
 * emits them as finished on the object's own thread. Jobs, results and the stop flag share one
 * lock, and the flag is also read without it between the games of an update.
 */
#include "HotGameCommands.h"

#include "connection/CLogger.h"
#include "gamedownload/data/SrcDataAccess.h"

#include "platform/ThreadName.h"

namespace {

QString failure(const QString &what, const QString &ids, int result, const QString &errorText)
{
    // A negative result without a text is reported as no reply; a text that came with the result
    // is used as it is.
    const QString cause = result < 0 && errorText.isEmpty() ? QStringLiteral("no reply") : errorText;
    return QStringLiteral("hot games: %1 of game %2 failed: %3").arg(what, ids, cause);
}

QString joined(const QVector<quint32> &ids)
{
    QStringList texts;
    for (quint32 id : ids)
        texts.append(QString::number(id));
    return texts.join(QStringLiteral(", "));
}

void logAll(const QStringList &failures)
{
    for (const QString &text : failures)
        liblog::CLogger::Log(liblog::Error, text);
}

} // namespace

HotGameCommands::HotGameCommands(QObject *parent)
    : QObject(parent)
{
    // Started in the body, when the members the loop uses are already constructed.
    m_thread = std::thread([this] {
        platform::setCurrentThreadName(QStringLiteral("HotGameCommands"));
        workLoop();
    });
}

HotGameCommands::~HotGameCommands()
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Set under the lock, so that the worker cannot miss the wake-up between testing the flag
        // and going to sleep. Waiting jobs are dropped, but join still waits for the one under
        // way.
        m_stop = true;
        m_jobs.clear();
    }
    m_wake.notify_all();
    m_thread.join();
}

// Commands run on the worker's thread in the order given; the results come back
// through the queued signal.
void HotGameCommands::repair(const QVector<quint32> &gameIds)
{
    enqueue([gameIds] { return sendRepair(gameIds); });
}

void HotGameCommands::setUpdate(const QVector<GameRecord> &games, bool autoupdate)
{
    // The job reads m_stop through this, which holds because the destructor joins the thread
    // before the members go.
    enqueue([this, games, autoupdate] { return sendUpdates(games, autoupdate, &m_stop); });
}

void HotGameCommands::enqueue(std::function<QStringList()> job)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_jobs.push_back(std::move(job));
    }
    m_wake.notify_all();
}

void HotGameCommands::workLoop()
{
    for (;;) {
        std::function<QStringList()> job;
        {
            std::unique_lock<std::mutex> lock(m_lock);
            m_wake.wait(lock, [this] { return m_stop || !m_jobs.empty(); });
            if (m_stop)
                return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        // Runs without the lock, so enqueue does not wait while a command is being sent.
        QStringList failures = job();
        job = nullptr; // the command's copies go on this thread
        logAll(failures);
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_results.push_back(std::move(failures));
        }
        QMetaObject::invokeMethod(this, &HotGameCommands::deliver, Qt::QueuedConnection);
    }
}

void HotGameCommands::deliver()
{
    std::deque<QStringList> results;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Takes everything stored so far, so a later queued call may find nothing. The signal goes
        // out after the lock is released, and a successful command emits an empty list.
        results.swap(m_results);
    }
    for (const QStringList &failures : results)
        emit finished(failures);
}

QStringList HotGameCommands::sendRepair(const QVector<quint32> &gameIds)
{
    if (gameIds.isEmpty())
        return {};
    SrcDataAccess access;
    QString errorText;
    // One request covers all the games, so a failure names every id.
    const int result = access.addP2PTask(gameIds, true, errorText);
    if (result == 0)
        return {};
    return {failure(QStringLiteral("repair"), joined(gameIds), result, errorText)};
}

QStringList HotGameCommands::sendUpdates(const QVector<GameRecord> &games, bool autoupdate,
                                         const std::atomic<bool> *stop)
{
    QStringList failures;
    if (games.isEmpty())
        return failures;
    SrcDataAccess access;
    const QString what = autoupdate ? QStringLiteral("automatic update") : QStringLiteral("manual update");
    for (const GameRecord &game : games) {
        if (stop && *stop) {
            // Games not yet sent are reported, not silently dropped: a stop during the second of
            // five games adds three such entries.
            failures.append(failure(what, QString::number(game.gid), -1, QStringLiteral("not sent, closing")));
            continue;
        }
        // The whole record is sent, with only the update flag changed on a copy.
        GameRecord changed = game;
        changed.autoupdate = autoupdate;
        QString errorText;
        const int result = access.updateGame(changed, errorText);
        if (result != 0)
            failures.append(failure(what, QString::number(game.gid), result, errorText));
    }
    return failures;
}
