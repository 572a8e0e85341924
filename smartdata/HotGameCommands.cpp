#include "HotGameCommands.h"

#include "connection/CLogger.h"
#include "gamedownload/data/SrcDataAccess.h"

#include <QThread>

namespace {

QString failure(const QString &what, const QString &ids, int result, const QString &errorText)
{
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
    , m_thread(new QThread)
    , m_worker(new QObject)
{
    m_thread->setObjectName(QStringLiteral("HotGameCommands"));
    m_worker->moveToThread(m_thread);
    connect(m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread->start();
}

HotGameCommands::~HotGameCommands()
{
    m_stop = true;
    m_thread->quit();
    m_thread->wait();
    delete m_thread;
}

// Calls run on the worker's thread in the order given; the results come back
// through the queued signal.
void HotGameCommands::repair(const QVector<quint32> &gameIds)
{
    QMetaObject::invokeMethod(
        m_worker,
        [this, gameIds] {
            const QStringList failures = sendRepair(gameIds);
            logAll(failures);
            emit finished(failures);
        },
        Qt::QueuedConnection);
}

void HotGameCommands::setUpdate(const QVector<GameRecord> &games, bool autoupdate)
{
    QMetaObject::invokeMethod(
        m_worker,
        [this, games, autoupdate] {
            const QStringList failures = sendUpdates(games, autoupdate, &m_stop);
            logAll(failures);
            emit finished(failures);
        },
        Qt::QueuedConnection);
}

QStringList HotGameCommands::sendRepair(const QVector<quint32> &gameIds)
{
    if (gameIds.isEmpty())
        return {};
    SrcDataAccess access;
    QString errorText;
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
            failures.append(failure(what, QString::number(game.gid), -1, QStringLiteral("not sent, closing")));
            continue;
        }
        GameRecord changed = game;
        changed.autoupdate = autoupdate;
        QString errorText;
        const int result = access.updateGame(changed, errorText);
        if (result != 0)
            failures.append(failure(what, QString::number(game.gid), result, errorText));
    }
    return failures;
}
