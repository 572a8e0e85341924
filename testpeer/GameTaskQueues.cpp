#include "GameTaskQueues.h"

#include "PeerMessages.h"
#include "TestPeer.h"

#include "vgamemgr/publicmsg.pb.h"

#include <QMap>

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

std::string utf8(const QString &text)
{
    return text.toUtf8().toStdString();
}

} // namespace

struct GameTaskQueues::State
{
    mutable std::mutex lock;
    std::uint32_t sendspeed = 0;
    QVector<P2PTask> p2p;
    QVector<UpdateTask> updates;
    QMap<std::uint32_t, std::uint32_t> disks; // gid -> disk of its 0x1001

    Reply p2pQueue() const
    {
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

    Reply updateQueue() const
    {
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
        if (!readMessage(request, &req))
            return Reply::error(1, QStringLiteral("P2P_ADD_DB_req does not parse"));
        std::lock_guard<std::mutex> guard(lock);
        for (const auto &db : req.vdb())
            disks.insert(db.gid(), db.disk());
        return Reply::bare();
    }

    Reply addP2PTask(const Request &request)
    {
        msg::P2P_SM_ADDTASK_req req;
        if (!readMessage(request, &req))
            return Reply::error(1, QStringLiteral("P2P_SM_ADDTASK_req does not parse"));
        std::lock_guard<std::mutex> guard(lock);
        for (const auto &add : req.vaddtask()) {
            const bool queued =
                std::any_of(p2p.cbegin(), p2p.cend(), [&](const P2PTask &t) { return t.gid == add.gid(); });
            if (queued)
                continue;
            P2PTask t;
            t.gid = add.gid();
            t.type = 2;
            const QChar drive(ushort(disks.value(add.gid(), 'D') & 0xFF));
            t.path = QStringLiteral("%1:\\Games\\%2").arg(drive).arg(add.gid());
            p2p.append(t);
        }
        return Reply::bare();
    }

    Reply addUpdateDb(const Request &request)
    {
        msg::UPDATE_ADD_DB_req req;
        if (!readMessage(request, &req))
            return Reply::error(1, QStringLiteral("UPDATE_ADD_DB_req does not parse"));
        std::lock_guard<std::mutex> guard(lock);
        for (const auto &db : req.vdb()) {
            const bool queued = std::any_of(updates.cbegin(), updates.cend(),
                                            [&](const UpdateTask &t) { return t.gid == db.gid(); });
            if (queued)
                continue;
            UpdateTask t;
            t.gid = db.gid();
            t.type = 1;
            updates.append(t);
        }
        return Reply::bare();
    }
};

GameTaskQueues::GameTaskQueues(TestPeer &peer)
    : m_state(std::make_shared<State>())
{
    std::shared_ptr<State> s = m_state;
    const auto on = [&peer](std::uint32_t command, Handler handler) {
        peer.setHandler(Service::GameManager, PortKind::Extern, command, std::move(handler));
    };
    on(kGetP2PTasks, [s](const Request &) { return s->p2pQueue(); });
    on(kGetUpdateTasks, [s](const Request &) { return s->updateQueue(); });
    on(kAddP2PDb, [s](const Request &r) { return s->addP2PDb(r); });
    on(kAddP2PTask, [s](const Request &r) { return s->addP2PTask(r); });
    on(kAddUpdateDb, [s](const Request &r) { return s->addUpdateDb(r); });
    on(kUpdateCommand, [](const Request &) { return Reply::bare(); });
}

void GameTaskQueues::setP2PQueue(std::uint32_t sendspeed, const QVector<P2PTask> &tasks)
{
    std::lock_guard<std::mutex> guard(m_state->lock);
    m_state->sendspeed = sendspeed;
    m_state->p2p = tasks;
}

void GameTaskQueues::setUpdateQueue(const QVector<UpdateTask> &tasks)
{
    std::lock_guard<std::mutex> guard(m_state->lock);
    m_state->updates = tasks;
}

QVector<P2PTask> GameTaskQueues::p2pQueue() const
{
    std::lock_guard<std::mutex> guard(m_state->lock);
    return m_state->p2p;
}

QVector<UpdateTask> GameTaskQueues::updateQueue() const
{
    std::lock_guard<std::mutex> guard(m_state->lock);
    return m_state->updates;
}

} // namespace testpeer::gamemgr
