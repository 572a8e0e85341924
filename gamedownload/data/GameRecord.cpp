/*
 * Decides whether two records are equal by tying their members into tuples of references and
 * comparing those, so no string is copied. A member added to a record later takes part only once
 * it is also added to its tuple here.
 */
#include "GameRecord.h"

#include <tuple>

namespace {

auto fields(const TaskRecord &t)
{
    return std::tie(t.path, t.info, t.type, t.status, t.progress, t.bytestotal, t.updatesize,
                    t.bytestransferred, t.speed, t.timeelapsed, t.timeleft, t.connections);
}

auto centralFields(const GameRecord &g)
{
    return std::tie(g.gid, g.cid, g.gname, g.galias, g.nameInitials, g.gexefile, g.gmemo, g.grungame,
                    g.gprogress, g.gidcdate, g.gsize, g.gfrom, g.idcdelete, g.idcver, g.idcclick, g.gconfig,
                    g.torrentid, g.idcuptime, g.wait, g.updatemode, g.categoryShown);
}

auto localFields(const GameRecord &g)
{
    return std::tie(g.downpath, g.downver, g.syncpath, g.syncver, g.localSize, g.autoupdate, g.gfirstdowntime,
                    g.gupdatetime, g.gparameter, g.localProgress, g.localRunGame, g.glastclicktime,
                    g.svrclick, g.svrclick2, g.localState, g.p2pTask, g.updateTask);
}

} // namespace

bool operator==(const TaskRecord &a, const TaskRecord &b)
{
    return fields(a) == fields(b);
}

bool operator==(const GameRecord &a, const GameRecord &b)
{
    // The central fields are compared first and && stops at the first group that differs, so two
    // records with different ids never reach the task.
    return centralFields(a) == centralFields(b) && localFields(a) == localFields(b) && a.task == b.task;
}
