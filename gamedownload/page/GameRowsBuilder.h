#pragma once

#include "GameRow.h"

#include "gamedownload/data/SrcData.h"
#include "platform/LatestJobThread.h"

#include <QObject>
#include <QString>
#include <QVector>

// What the game-download page asks for: the rows of a picture for a search,
// in the model's order, unless the picture repeats what the page shows.
struct GameRowsJob
{
    quint64 serial = 0; // the page applies only the result of its latest job
    SrcData data;
    QString search;
    int sortColumn = -1;
    Qt::SortOrder sortOrder = Qt::AscendingOrder;
    // The page shows rows of this search: compare with what they were built from.
    bool compareWithShown = false;
    quint64 shownGamesVersion = 0; // of the games the shown rows were built from
    GameTypeMap shownTypes;
    GameIdList shownTaskIds;
};

struct GameRows
{
    quint64 serial = 0;
    quint64 refreshCount = 0;
    QString search;
    quint64 gamesVersion = 0; // of the games the rows were built from
    GameTypeMap types;
    GameIdList taskIds;
    bool same = false;     // nothing the rows show changed: no rows built
    QVector<GameRow> rows; // of distinct games, in the order of sortColumn and sortOrder
    int sortColumn = -1;
    Qt::SortOrder sortOrder = Qt::AscendingOrder;
    QVector<quint32> gids; // the listed games by ascending id
};

// Builds the game-download page's rows on a thread of its own, so that a
// refresh of tens of thousands of games costs the GUI thread only the model's
// update. One job at a time; a job that comes while one runs waits, and a
// newer one replaces it. Each result is kept under the builder's lock and
// announced by ready(); the page takes it on its own thread, so the rows never
// cross threads inside Qt's event queue, where ThreadSanitizer cannot follow them.
// Destroying the builder waits for the job under way.
class GameRowsBuilder : public QObject
{
    Q_OBJECT
public:
    explicit GameRowsBuilder(QObject *parent = nullptr);
    ~GameRowsBuilder() override;

    void build(GameRowsJob job);

    // The job's work on the calling thread.
    static GameRows run(const GameRowsJob &job);
    // Built rows in the order a job with this sort would have given them (the
    // table was sorted anew while they were built).
    static void resort(GameRows &built, int column, Qt::SortOrder order);

    // The latest rows built, once: false when none are waiting (a later
    // result replaces one not yet taken).
    bool take(GameRows &rows);

signals:
    // From the builder's thread: take() has rows.
    void ready();

private:
    platform::LatestJobThread<GameRowsJob, GameRows> m_worker;
};
