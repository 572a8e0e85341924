/*
 * Reads tGameList rows and merges them into maps of games keyed by id. MergeLocalRows comes first:
 * it resets the local states and marks the games it merges as present. ServerGames then copies
 * just the present games and lays one server's rows over the copies, so its result depends on the
 * states the first merge left. UpdateStatement goes the other way and turns a record's local
 * columns back into SQL.
 */
#include "LocalGameRows.h"

#include "NameInitials.h"

#include "connection/SqlPacket.h"
#include "dataaccess/SqlQueryFrame.h"

#include <algorithm>

namespace localgames {

const char kCountStatement[] = "select count(*) from tGameList";

SqlStatement PageStatement(quint32 page)
{
    return sqlframe::PageStatement(
        "select GID,gname,downpath,downver,syncpath,syncver,autoupdate,gfirstdowntime,"
        "gupdatetime,gsize,gparameter,gprogress,grungame,glastclicktime,svrclick,svrclick2 "
        "from tGameList ",
        page);
}

Row ReadRow(SqlReply &reply)
{
    Row r;
    // Values are taken from the reply in sequence, so the order and kind of these reads must match
    // the select list in PageStatement.
    r.GID = reply.readU32();
    r.gname = reply.readText();
    r.downpath = reply.readText();
    r.downver = reply.readU32();
    r.syncpath = reply.readText();
    r.syncver = reply.readU32();
    r.autoupdate = reply.readU32();
    r.gfirstdowntime = reply.readU32();
    r.gupdatetime = reply.readU32();
    r.gsize = reply.readU32();
    r.gparameter = reply.readText();
    r.gprogress = reply.readText();
    r.grungame = reply.readText();
    r.glastclicktime = reply.readU32();
    r.svrclick = reply.readU32();
    r.svrclick2 = reply.readU32();
    return r;
}

namespace {

// The columns both merges write the same way.
void writeCommon(GameRecord &g, const Row &row)
{
    g.autoupdate = row.autoupdate != 0;
    g.gfirstdowntime = row.gfirstdowntime;
    g.gupdatetime = row.gupdatetime;
    // Widened before multiplying: 5000000 kilobytes make 5120000000 bytes, more than 32 bits hold.
    g.localSize = quint64(row.gsize) * 1024;
    g.gparameter = row.gparameter;
    g.localProgress = row.gprogress;
    g.localRunGame = row.grungame;
    g.glastclicktime = row.glastclicktime;
    g.svrclick = row.svrclick;
    g.svrclick2 = row.svrclick2;
}

} // namespace

void ClearLocalStates(GameMap &games)
{
    // Tested through const iterators because the writing loop below detaches a shared map, which
    // copies it even if no value changes.
    const bool dirty = std::any_of(games.cbegin(), games.cend(), [](const GameRecord &g) {
        return g.localState != GameRecord::kNotDownloaded || g.p2pTask != 0;
    });
    if (!dirty)
        return;
    for (GameRecord &g : games) {
        g.localState = GameRecord::kNotDownloaded;
        g.p2pTask = 0;
    }
}

void MergeLocalRow(GameMap &games, const Row &row, NameInitials *initials)
{
    const bool custom = row.GID <= GameRecord::kMaxCustomGameId;
    // GID 10000 with downver 0 is still merged, GID 10001 with downver 0 is not.
    if (!custom && row.downver == 0)
        return;
    auto found = custom ? games.end() : games.find(row.GID);
    if (found == games.end()) {
        // A custom game starts afresh, as does a game the central list lacks.
        found = games.insert(row.GID, GameRecord());
        found->gid = row.GID;
        found->categoryShown = false;
    }
    GameRecord &g = *found;
    g.gname = row.gname;
    g.downpath = row.downpath;
    g.downver = row.downver;
    g.syncpath = row.syncpath;
    g.syncver = row.syncver;
    writeCommon(g, row);
    if (custom) {
        g.nameInitials = initials ? initials->of(row.gname) : NameInitials().of(row.gname);
        // A custom record keeps cid 0, so no category supplies this flag. Other games the central
        // list lacks keep it false.
        g.categoryShown = true;
        g.idcdelete = 0;
    }
    g.localState = GameRecord::kPresent;
    g.p2pTask = 0;
}

void MergeServerRow(GameMap &serverGames, const Row &row, bool isConsole)
{
    const auto found = serverGames.find(row.GID);
    // Only a present game's copy with a version or a size is stored.
    if (found == serverGames.end() || found->localState != GameRecord::kPresent
        || (row.downver == 0 && row.gsize == 0))
        return;
    GameRecord &g = *found;
    g.gname = row.gname;
    g.downver = row.downver;
    if (isConsole) {
        g.downpath = row.downpath;
        g.syncpath = row.syncpath;
        g.syncver = row.syncver;
    } else {
        // downpath stays as PresentGames copied it, while downver already holds this row's
        // version, so downver and syncver end up equal.
        g.syncpath = row.downpath;
        g.syncver = row.downver;
    }
    writeCommon(g, row);
    g.updateTask = 0;
}

GameMap PresentGames(const GameMap &games)
{
    GameMap present;
    for (auto it = games.cbegin(); it != games.cend(); ++it) {
        if (it->localState != GameRecord::kPresent)
            continue;
        GameRecord copy = *it;
        // Otherwise a game without a row in this server's table would keep the sync source from
        // the game map.
        copy.syncpath.clear();
        copy.syncver = 0;
        // Keys arrive in ascending order, so the end is the right hint and spares a search per
        // insert.
        present.insert(present.cend(), it.key(), copy);
    }
    return present;
}

void MergeLocalRows(GameMap &games, const QVector<Row> &rows)
{
    // Has to precede the merge: a game whose row has left the table would otherwise stay present.
    ClearLocalStates(games);
    // Shared by all rows, so MergeLocalRow need not build a converter for each custom game.
    NameInitials initials;
    for (const Row &row : rows)
        MergeLocalRow(games, row, &initials);
}

GameMap ServerGames(const GameMap &games, const QVector<Row> &rows, bool isConsole)
{
    GameMap copies = PresentGames(games);
    for (const Row &row : rows)
        MergeServerRow(copies, row, isConsole);
    return copies;
}

SqlStatement UpdateStatement(const GameRecord &game)
{
    // syncpath and syncver are not in the statement, so the row keeps its own.
    SqlStatement s("update tGameList set gname=");
    s.quoted(game.gname, "game name").text(",downpath=").quoted(game.downpath, "download path");
    s.text(",downver=").number(game.downver).text(",autoupdate=").number(game.autoupdate ? 1 : 0);
    s.text(",gfirstdowntime=").number(game.gfirstdowntime).text(",gupdatetime=").number(game.gupdatetime);
    // Back to whole kilobytes, dropping the remainder: 2047 bytes are written as 1.
    s.text(",gsize=").number(game.localSize / 1024);
    s.text(",gparameter=").quoted(game.gparameter, "game parameter");
    s.text(",gprogress=").quoted(game.localProgress, "game progress");
    s.text(",grungame=").quoted(game.localRunGame, "run command");
    s.text(" where GID=").number(game.gid);
    return s;
}

} // namespace localgames
