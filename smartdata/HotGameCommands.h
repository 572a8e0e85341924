#pragma once

#include "gamedownload/data/GameRecord.h"

#include <QObject>
#include <QStringList>
#include <QVector>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// The hot-game tab's two game commands, sent to the console server's game
// manager on a thread of their own so that the GUI never waits on the network.
// Commands run one after the other in the order given: one given while another
// runs waits its turn. A failed request is logged with its game ids and cause.
class HotGameCommands : public QObject
{
    Q_OBJECT
public:
    explicit HotGameCommands(QObject *parent = nullptr);
    // Waits for the request under way (bounded by its time-outs); commands not
    // yet started are dropped.
    ~HotGameCommands() override;

    // Repair: forced P2P tasks for the games.
    void repair(const QVector<quint32> &gameIds);
    // Rewrites each game's row of the game table with autoupdate set as given.
    void setUpdate(const QVector<GameRecord> &games, bool autoupdate);

    // The commands themselves, synchronous on the calling thread; each returns
    // one text per failed request, naming the games and the cause.
    static QStringList sendRepair(const QVector<quint32> &gameIds);
    static QStringList sendUpdates(const QVector<GameRecord> &games, bool autoupdate,
                                   const std::atomic<bool> *stop = nullptr);

signals:
    // A command ended (failures logged already), on the thread of this object.
    void finished(const QStringList &failures);

private:
    void enqueue(std::function<QStringList()> job);
    void workLoop();
    // On this object's thread: hands each finished command's failures on.
    void deliver();

    // Commands and their results pass between the threads under m_lock alone,
    // so that the thread checker sees every hand-over.
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<std::function<QStringList()>> m_jobs;
    std::deque<QStringList> m_results;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};
