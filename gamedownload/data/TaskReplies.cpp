/*
 * Turns the game manager's two task replies into TaskQueue values and lays those over game maps.
 * The Read functions walk a reply once and touch no map; the Apply functions walk the queue's
 * tasks and look each id up in the map, passing over ids it lacks. ApplyP2PTasks and
 * ApplyUpdateTasks chain the two steps and hand the queue's ids to the caller.
 */
#include "TaskReplies.h"

#include "vgamemgr/publicmsg.pb.h"

#include <QMap>

namespace taskreplies {

namespace msg = vn_msg::vgamemgr::publicmsg;

namespace {

QString utf8(const std::string &text)
{
    return QString::fromUtf8(text.data(), int(text.size()));
}

TaskRecord p2pTask(const msg::P2P_SM_GETALLTASK_res::queue &q)
{
    TaskRecord t;
    t.path = utf8(q.path());
    t.info = utf8(q.info());
    t.type = quint32(q.type());
    t.status = q.status();
    t.progress = q.progress();
    t.bytestotal = q.bytestotal();
    t.updatesize = q.updatesize();
    t.bytestransferred = q.bytestransferred();
    t.speed = q.speed();
    t.timeelapsed = q.timeelapsed();
    // Integer division drops the remainder: 1999 becomes 1, and anything below 1000 becomes 0.
    t.timeleft = q.timeleft() / 1000;
    t.connections = q.connections();
    return t;
}

TaskRecord updateTask(const msg::UPDATE_SM_ALLTASKSTATUS_res::info &i)
{
    TaskRecord t;
    t.type = quint32(i.type());
    t.status = i.status();
    t.bytestotal = i.needsupdatebytes();
    t.updatesize = i.updatedbytes();
    t.bytestransferred = i.updatedbytes();
    // A total of 0 gives 0 percent instead of a division by zero; the quotient is cut, not
    // rounded, so 2 of 3 bytes give 66.
    t.progress = i.needsupdatebytes() == 0 ? 0 : quint32(i.updatedbytes() * 100 / i.needsupdatebytes());
    t.speed = i.speed();
    t.timeleft = i.letftime();
    return t;
}

} // namespace

bool operator==(const TaskQueue &a, const TaskQueue &b)
{
    return a.sendSpeed == b.sendSpeed && a.summedSpeed == b.summedSpeed && a.taskIds == b.taskIds
        && a.tasks == b.tasks;
}

TaskQueue ReadP2PQueue(const msg::P2P_SM_GETALLTASK_res &reply)
{
    TaskQueue queue;
    queue.sendSpeed = reply.sendspeed();
    for (const auto &q : reply.vqueue()) {
        // Added for each entry, repeated games included: entries of 100 and 50 for one id make 150
        // here, while tasks keeps only the last.
        queue.summedSpeed += q.speed();
        queue.tasks.insert(q.gid(), p2pTask(q)); // a later entry of the same game wins
        queue.taskIds.append(q.gid());
    }
    return queue;
}

TaskQueue ReadUpdateQueue(const msg::UPDATE_SM_ALLTASKSTATUS_res &reply)
{
    TaskQueue queue;
    for (const auto &i : reply.vinfo()) {
        queue.tasks.insert(i.gid(), updateTask(i));
        queue.taskIds.append(i.gid());
    }
    return queue;
}

void ApplyP2PQueue(const TaskQueue &queue, GameMap &games)
{
    for (auto it = queue.tasks.cbegin(); it != queue.tasks.cend(); ++it) {
        const auto game = games.find(it.key());
        if (game == games.end())
            continue;
        // The task is stored whatever the state. A game already kQueued matches neither branch, so
        // applying the same queue again changes nothing more.
        game->task = *it;
        if (game->localState == GameRecord::kNotDownloaded)
            game->localState = GameRecord::kQueued;
        else if (game->localState == GameRecord::kPresent)
            game->p2pTask = 1;
    }
}

void ApplyUpdateQueue(const TaskQueue &queue, GameMap &serverGames)
{
    // Cleared first, so that a game that has left the queue loses its flag; its task field keeps
    // the old values.
    for (GameRecord &game : serverGames)
        game.updateTask = 0;
    for (auto it = queue.tasks.cbegin(); it != queue.tasks.cend(); ++it) {
        const auto game = serverGames.find(it.key());
        if (game == serverGames.end())
            continue;
        game->task = *it;
        game->updateTask = 1;
    }
}

void ApplyP2PTasks(const msg::P2P_SM_GETALLTASK_res &reply, quint32 &sendSpeed, quint32 &summedSpeed,
                   GameMap &games, GameIdList &taskIds)
{
    const TaskQueue queue = ReadP2PQueue(reply);
    sendSpeed = queue.sendSpeed;
    summedSpeed = queue.summedSpeed;
    // Appended, so one list can gather the ids of several replies, whereas the two speeds are
    // overwritten.
    taskIds += queue.taskIds;
    ApplyP2PQueue(queue, games);
}

void ApplyUpdateTasks(const msg::UPDATE_SM_ALLTASKSTATUS_res &reply, GameMap &serverGames,
                      GameIdList &taskIds)
{
    const TaskQueue queue = ReadUpdateQueue(reply);
    taskIds += queue.taskIds;
    ApplyUpdateQueue(queue, serverGames);
}

} // namespace taskreplies
