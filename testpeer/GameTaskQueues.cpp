/*
 * Plays the task side of a game manager: commands put games into a P2P queue or an update queue,
 * and two query commands report those queues. Nothing runs in the background; a query first moves
 * the queued games on to the current clock, calls the finished functions, and then builds its
 * reply. The handlers and the public methods work on one State behind a single mutex. Games placed
 * by the setters have no join time and stay as given, while games added by commands are timed from
 * the moment they joined.
 */
#include "GameTaskQueues.h"

#include "PeerMessages.h"
#include "TestPeer.h"

#include "vgamemgr/publicmsg.pb.h"

#include <QMap>
#include <QSet>

#include <algorithm>
#include <mutex>

namespace testpeer::gamemgr {

namespace msg = vn_msg::vgamemgr::publicmsg;

namespace {

constexpr std::uint32_t kAddP2PDb = 0x1001;
constexpr std::uint32_t kAddP2PTask = 0x1002;
constexpr std::uint32_t kAddUpdateDb = 0x2001;
constexpr std::uint32_t kUpdateCommand = 0x4003;
constexpr std::uint32_t kGetP2PTasks = 0x1007;
constexpr std::uint32_t kGetUpdateTasks = 0x2004;

constexpr std::uint32_t kP2PDone = 0xFF000000u;
constexpr std::uint32_t kDownloading = 3;

std::string utf8(const QString &text)
{
    return text.toUtf8().toStdString();
}

// Where a game that joined at `joined` stands at `now`.
enum class Stage { Waiting, Running, Done, Gone };

// The ranges are half open. With the default times, 14999 ms is Waiting, 15000 is Running, 90000
// is Done and 100000 is Gone. A runMs of 0 leaves no Running stage.
Stage stageAt(const Progression &p, std::int64_t elapsed)
{
    if (elapsed < p.waitMs)
        return Stage::Waiting;
    if (elapsed < p.waitMs + p.runMs)
        return Stage::Running;
    return elapsed < p.waitMs + p.runMs + p.doneMs ? Stage::Done : Stage::Gone;
}

// Serves both queues as the duplicate check; a finished game still in its queue counts as held.
template<typename Task>
bool holds(const QVector<Task> &tasks, std::uint32_t gid)
{
    return std::any_of(tasks.cbegin(), tasks.cend(), [gid](const Task &t) { return t.gid == gid; });
}

} // namespace

// Shared by the handlers and the GameTaskQueues object. Its fields are read and written under the
// lock, which is not recursive, so code holding it must not call a method that takes it again.
struct GameTaskQueues::State
{
    mutable std::mutex lock;
    std::uint32_t sendspeed = 0;
    QVector<P2PTask> p2p;
    QVector<UpdateTask> updates;
    QMap<std::uint32_t, std::uint32_t> disks; // gid -> disk of its 0x1001
    QHash<std::uint32_t, CatalogueGame> catalogue;
    Progression progression;
    // When the commands queued a game; only those games move on.
    QHash<std::uint32_t, std::int64_t> p2pJoined;
    // A gid found here is moved by the clock; one that is in the queue but not here is left alone.
    QHash<std::uint32_t, std::int64_t> updateJoined;
    // Games already reported as done but still queued. Without this, each query during doneMs
    // would report them again.
    QSet<std::uint32_t> p2pFinished;
    QSet<std::uint32_t> updateFinished;

    // Called with the lock held, so the clock function must not call back into this object's
    // locking methods. Without a clock, games are stamped 0.
    std::int64_t now() const { return progression.clockMs ? progression.clockMs() : 0; }

    P2PTask newP2PTask(std::uint32_t gid, std::uint32_t disk) const
    {
        // An unknown gid yields a default entry, so the task gets an empty name, size 0 and a path
        // built from its gid.
        const CatalogueGame game = catalogue.value(gid);
        P2PTask t;
        t.gid = gid;
        t.type = 2;
        t.name = game.name;
        t.bytestotal = game.size;
        // The low byte of the disk value is the drive letter's character code: 0x45 gives E.
        const QChar drive(ushort(disk & 0xFF));
        t.path = game.folder.isEmpty() ? QStringLiteral("%1:\\Games\\%2").arg(drive).arg(gid)
                                       : QStringLiteral("%1:\\%2").arg(drive, game.folder);
        return t;
    }

    // Moves the commands' games on to where the clock stands; the games that
    // are done now for the first time go to *p2pDone and *updateDone.
    void advance(QVector<P2PTask> *p2pDone, QVector<UpdateTask> *updateDone)
    {
        // Without a clock the queues stand still and games remain waiting.
        if (!progression.clockMs)
            return;
        const std::int64_t at = now();
        const Progression &p = progression;
        // At least 1, because it is the divisor below.
        const std::int64_t runMs = std::max<std::int64_t>(p.runMs, 1);
        // The share done after `ran` of the run (sizes of games and runs of
        // minutes stay far below 64 bits), and the speed that takes.
        const auto part = [runMs](std::uint64_t total, std::int64_t ran) {
            // Multiplies before dividing to keep the fraction: 1000000 bytes after 37500 of 75000
            // ms give 500000.
            return total * std::uint64_t(ran) / std::uint64_t(runMs);
        };
        // Bytes per second, as runMs is in milliseconds: 75000000 bytes over 75000 ms give
        // 1000000.
        const auto speed = [runMs](std::uint64_t total) { return std::uint32_t(total * 1000 / std::uint64_t(runMs)); };

        // For a run of 75000 ms, 30000 ms in, progress is 40, timeelapsed 30 (seconds) and
        // timeleft 45000 (milliseconds). Waiting games get a ran of 0. A done game goes back to
        // type 0 and is told apart by its status.
        moveOn(p2p, p2pJoined, p2pFinished, p2pDone, at, [&](P2PTask &t, Stage stage, std::int64_t ran) {
            const bool running = stage == Stage::Running;
            t.type = stage == Stage::Waiting ? 2 : 0;
            t.status = stage == Stage::Waiting ? 0 : (running ? kDownloading : kP2PDone);
            t.progress = std::uint32_t(ran * 100 / runMs);
            t.bytestransferred = part(t.bytestotal, ran);
            t.updatesize = t.bytestransferred;
            t.speed = running ? speed(t.bytestotal) : 0;
            t.timeelapsed = std::uint32_t(ran / 1000);
            t.timeleft = running ? std::uint32_t(runMs - ran) : 0;
            t.connections = running ? 8 : 0;
        });
        // Here the type alone marks the end, as the status returns to 0. The time left is in
        // seconds, unlike the P2P queue's: 45000 ms remaining give 45.
        moveOn(updates, updateJoined, updateFinished, updateDone, at,
               [&](UpdateTask &t, Stage stage, std::int64_t ran) {
                   const bool running = stage == Stage::Running;
                   t.type = stage == Stage::Waiting ? 1 : (running ? 0 : 2);
                   t.status = running ? kDownloading : 0;
                   t.updatedbytes = part(t.needsupdatebytes, ran);
                   t.speed = running ? speed(t.needsupdatebytes) : 0;
                   t.letftime = running ? std::uint32_t((runMs - ran) / 1000) : 0;
               });
    }

    // One queue's share of advance(): `set` writes a task's fields for its
    // stage and the time it has run; a task gone from the queue is dropped.
    template <typename Task, typename Set>
    void moveOn(QVector<Task> &queue, QHash<std::uint32_t, std::int64_t> &joined,
                QSet<std::uint32_t> &finished, QVector<Task> *done, std::int64_t at, const Set &set)
    {
        const Progression &p = progression;
        const std::int64_t runMs = std::max<std::int64_t>(p.runMs, 1);
        // Runs backwards so that removing an entry shifts only those already visited. Games
        // finishing in the same pass are therefore reported last entry first.
        for (int i = queue.size() - 1; i >= 0; --i) {
            Task &t = queue[i];
            // Tasks placed by a setter have no join time and keep their fields.
            if (!joined.contains(t.gid))
                continue;
            const std::int64_t elapsed = at - joined.value(t.gid);
            const Stage stage = stageAt(p, elapsed);
            // If no query fell into the Done stage, the game is reported here instead, with the
            // fields left by its last update.
            if (stage == Stage::Gone) {
                if (!finished.contains(t.gid))
                    done->append(t);
                // Forgetting the gid lets a later command queue it afresh with a new start time.
                // Both removals come before queue.remove(), which invalidates the reference t.
                joined.remove(t.gid);
                finished.remove(t.gid);
                queue.remove(i);
                continue;
            }
            set(t, stage, std::clamp<std::int64_t>(elapsed - p.waitMs, 0, runMs));
            // Runs after the fields are set, so the reported copy carries the Done values. A later
            // query finds the gid in finished and does not report it again.
            if (stage == Stage::Done && !finished.contains(t.gid)) {
                finished.insert(t.gid);
                done->append(t);
            }
        }
    }

    // Advances, then tells the finished functions outside the lock: they
    // write to the peer's database.
    void advanceAndReport()
    {
        // Finished tasks and the two functions are copied out under the lock, so a concurrent
        // setProgression() or queue change can't disturb the calls that follow. The functions may
        // also use this object without a deadlock.
        QVector<P2PTask> p2pDone;
        QVector<UpdateTask> updateDone;
        std::function<void(const P2PTask &)> onP2P;
        std::function<void(const UpdateTask &)> onUpdate;
        {
            std::lock_guard<std::mutex> guard(lock);
            advance(&p2pDone, &updateDone);
            onP2P = progression.p2pFinished;
            onUpdate = progression.updateFinished;
        }
        for (const P2PTask &t : qAsConst(p2pDone)) {
            if (onP2P)
                onP2P(t);
        }
        for (const UpdateTask &t : qAsConst(updateDone)) {
            if (onUpdate)
                onUpdate(t);
        }
    }

    Reply p2pQueue()
    {
        // Must come before the guard, since it takes the same lock. The finished functions have
        // returned by the time the reply is built, so a row they wrote is already there. Another
        // command may change the queue between the two locks; the reply shows the later state.
        advanceAndReport();
        std::lock_guard<std::mutex> guard(lock);
        msg::P2P_SM_GETALLTASK_res res;
        res.set_sendspeed(sendspeed);
        for (const P2PTask &t : p2p) {
            auto *q = res.add_vqueue();
            q->set_type(msg::P2P_SM_GETALLTASK_res::queuetype(t.type));
            q->set_gid(t.gid);
            q->set_path(utf8(t.path));
            q->set_name(utf8(t.name));
            q->set_status(t.status);
            q->set_progress(t.progress);
            q->set_bytestotal(t.bytestotal);
            q->set_updatesize(t.updatesize);
            q->set_bytestransferred(t.bytestransferred);
            q->set_speed(t.speed);
            q->set_timeelapsed(t.timeelapsed);
            q->set_timeleft(t.timeleft);
            q->set_connections(t.connections);
            q->set_info(utf8(t.info));
        }
        return messageReply(res);
    }

    Reply updateQueue()
    {
        // Advances both queues, so asking for updates can also finish P2P games.
        advanceAndReport();
        std::lock_guard<std::mutex> guard(lock);
        msg::UPDATE_SM_ALLTASKSTATUS_res res;
        res.set_bdetail(true);
        for (const UpdateTask &t : updates) {
            auto *i = res.add_vinfo();
            i->set_type(msg::UPDATE_SM_ALLTASKSTATUS_res::queuetype(t.type));
            i->set_gid(t.gid);
            i->set_name(utf8(t.name));
            i->set_status(t.status);
            i->set_needsupdatebytes(t.needsupdatebytes);
            i->set_updatedbytes(t.updatedbytes);
            i->set_speed(t.speed);
            i->set_letftime(t.letftime);
        }
        return messageReply(res);
    }

    Reply addP2PDb(const Request &request)
    {
        msg::P2P_ADD_DB_req req;
        // A request that does not parse changes nothing and is answered with status 1.
        if (!readMessage(request, &req))
            return Reply::error(1, QStringLiteral("P2P_ADD_DB_req does not parse"));
        std::lock_guard<std::mutex> guard(lock);
        for (const auto &db : req.vdb()) {
            // Stored before queueP2P(), which reads it for the path. A gid already queued keeps
            // its old path, but the new drive is used the next time it joins.
            disks.insert(db.gid(), db.disk());
            queueP2P(db.gid());
        }
        return Reply::bare();
    }

    Reply addP2PTask(const Request &request)
    {
        msg::P2P_SM_ADDTASK_req req;
        if (!readMessage(request, &req))
            return Reply::error(1, QStringLiteral("P2P_SM_ADDTASK_req does not parse"));
        std::lock_guard<std::mutex> guard(lock);
        // This command's entries supply just a gid here; the drive is the one last remembered from
        // 0x1001, or D.
        for (const auto &add : req.vaddtask())
            queueP2P(add.gid());
        return Reply::bare();
    }

    Reply addUpdateDb(const Request &request)
    {
        msg::UPDATE_ADD_DB_req req;
        if (!readMessage(request, &req))
            return Reply::error(1, QStringLiteral("UPDATE_ADD_DB_req does not parse"));
        std::lock_guard<std::mutex> guard(lock);
        for (const auto &db : req.vdb()) {
            // Tasks are appended inside the loop, so a gid repeated within one request is skipped
            // too.
            if (holds(updates, db.gid()))
                continue;
            const CatalogueGame game = catalogue.value(db.gid());
            UpdateTask t;
            t.gid = db.gid();
            t.type = 1;
            t.name = game.name;
            t.needsupdatebytes = game.size;
            updates.append(t);
            // The join time is what makes advance() move this task.
            updateJoined.insert(t.gid, now());
        }
        return Reply::bare();
    }

    // Under the lock.
    void queueP2P(std::uint32_t gid)
    {
        if (holds(p2p, gid))
            return;
        // Name, size and path are fixed here; later changes to the catalogue or drive do not reach
        // a queued task.
        p2p.append(newP2PTask(gid, disks.value(gid, 'D')));
        p2pJoined.insert(gid, now());
    }
};

GameTaskQueues::GameTaskQueues(TestPeer &peer)
    : m_state(std::make_shared<State>())
{
    // The handlers hold the shared pointer by value, which keeps the state alive after the
    // GameTaskQueues object is gone. The peer reference is used only during construction.
    std::shared_ptr<State> s = m_state;
    const auto on = [&peer](std::uint32_t command, Handler handler) {
        peer.setHandler(Service::GameManager, PortKind::Extern, command, std::move(handler));
    };
    on(kGetP2PTasks, [s](const Request &) { return s->p2pQueue(); });
    on(kGetUpdateTasks, [s](const Request &) { return s->updateQueue(); });
    on(kAddP2PDb, [s](const Request &r) { return s->addP2PDb(r); });
    on(kAddP2PTask, [s](const Request &r) { return s->addP2PTask(r); });
    on(kAddUpdateDb, [s](const Request &r) { return s->addUpdateDb(r); });
    // Answers without reading the body or touching a queue.
    on(kUpdateCommand, [](const Request &) { return Reply::bare(); });
}

void GameTaskQueues::setP2PQueue(std::uint32_t sendspeed, const QVector<P2PTask> &tasks)
{
    std::lock_guard<std::mutex> guard(m_state->lock);
    m_state->sendspeed = sendspeed;
    m_state->p2p = tasks;
    // Old join times must go, or a new task with the same gid would be moved by the clock and lose
    // the fields given here. Remembered drives stay.
    m_state->p2pJoined.clear();
    m_state->p2pFinished.clear();
}

void GameTaskQueues::setUpdateQueue(const QVector<UpdateTask> &tasks)
{
    std::lock_guard<std::mutex> guard(m_state->lock);
    m_state->updates = tasks;
    m_state->updateJoined.clear();
    m_state->updateFinished.clear();
}

void GameTaskQueues::setCatalogue(const QHash<std::uint32_t, CatalogueGame> &games)
{
    std::lock_guard<std::mutex> guard(m_state->lock);
    // Affects games queued from now on.
    m_state->catalogue = games;
}

void GameTaskQueues::setProgression(const Progression &progression)
{
    std::lock_guard<std::mutex> guard(m_state->lock);
    // Recorded join times are kept and measured against the new clock, so a game queued without a
    // clock counts as having joined at 0.
    m_state->progression = progression;
}

QVector<P2PTask> GameTaskQueues::p2pQueue() const
{
    // Returns a copy as of the last query command. It does not advance the queue, so turning the
    // clock alone changes nothing here.
    std::lock_guard<std::mutex> guard(m_state->lock);
    return m_state->p2p;
}

QVector<UpdateTask> GameTaskQueues::updateQueue() const
{
    std::lock_guard<std::mutex> guard(m_state->lock);
    return m_state->updates;
}

} // namespace testpeer::gamemgr
