#pragma once

#include "gamedownload/data/GameRecord.h"

#include <QObject>
#include <QStringList>
#include <QVector>

#include <atomic>

class QThread;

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
    QThread *m_thread;
    QObject *m_worker; // lives on m_thread
    std::atomic<bool> m_stop{false};
};
