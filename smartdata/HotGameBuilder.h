#pragma once

#include "HotGameRanking.h"

#include "platform/LatestJobThread.h"

#include <QObject>

#include <functional>

// One refresh of the hot-game table.
struct HotGameJob
{
    quint64 serial = 0; // the page applies only the result of its latest refresh
    // Reads the snapshot on the builder's thread from copies it holds itself,
    // never from the page or the holder. Empty: an empty snapshot.
    std::function<HotGameSnapshot()> snapshot;
    Qt::SortOrder order = Qt::DescendingOrder;
};

struct HotGameResult
{
    quint64 serial = 0;
    RankedGames games;
};

// Reads and ranks the hot-game table's games on a thread of its own, so that a
// refresh over tens of thousands of games costs the GUI thread only the ten
// rows' update. One job at a time; a job that comes while one is built waits,
// and a newer one replaces it. The result is kept under the builder's lock and
// announced by ready(); the page takes it on its own thread, so that the games
// never cross threads inside Qt's event queue, where ThreadSanitizer cannot
// follow them. Destroying the builder waits for the job under way.
class HotGameBuilder : public QObject
{
    Q_OBJECT
public:
    explicit HotGameBuilder(QObject *parent = nullptr);
    ~HotGameBuilder() override;

    void build(HotGameJob job);

    // The job's work on the calling thread.
    static HotGameResult run(const HotGameJob &job);

    // The latest result, once: false when none is waiting (a later result
    // replaces one not yet taken).
    bool take(HotGameResult &result);

    // Test seam: while held, a job waits on the builder's thread before it is
    // read; destroying the builder ends it unread.
    void setHeldForTest(bool held);
    bool isHoldingForTest() const;

signals:
    // From the builder's thread: take() has a result.
    void ready();

private:
    platform::LatestJobThread<HotGameJob, HotGameResult> m_worker;
};
