// SrcDataAccess: the game manager's tGameList.
#include "SrcDataAccess.h"

#include "GameMgrSql.h"
#include "LocalGameRows.h"
#include "NameInitials.h"

#include "dataaccess/SqlQueryFrame.h"

#include <algorithm>

using namespace sqlframe;

namespace {

// The count of a server's tGameList: no reply -1; a non-zero status 1, as a
// table that cannot be counted is not an empty one (every game would show as
// not downloaded and never clicked).
int countRows(const QString *server, int &count)
{
    const SqlStatement statement(localgames::kCountStatement);
    const QByteArray reply = server ? SendGameMgrSqlTo(*server, statement) : SendGameMgrSql(statement);
    count = 0;
    return Guarded("tGameList count", [&] {
        const int result = ReadCount(reply, count, nullptr);
        if (result != kOk)
            count = 0;
        return result;
    });
}

} // namespace

int SrcDataAccess::loadLocalGames(GameMap &games, const StopCheck &stopped)
{
    // A freshly parsed map needs no reset; leave it shared until a row lands.
    const bool dirty = std::any_of(games.cbegin(), games.cend(), [](const GameRecord &g) {
        return g.localState != GameRecord::kNotDownloaded || g.p2pTask != 0;
    });
    if (dirty) {
        for (GameRecord &g : games) {
            g.localState = GameRecord::kNotDownloaded;
            g.p2pTask = 0;
        }
    }
    int count = 0;
    const int counted = countRows(nullptr, count);
    if (counted != kOk)
        return counted;
    if (count <= 0)
        return count;
    NameInitials initials;
    return PagedReadUpTo(
        count, kMaxGameRows, [&](quint32 page) { return readLocalPage(games, page, initials); }, stopped);
}

int SrcDataAccess::loadLocalGamePage(GameMap &games, quint32 page)
{
    NameInitials initials;
    return readLocalPage(games, page, initials);
}

int SrcDataAccess::readLocalPage(GameMap &games, quint32 page, NameInitials &initials)
{
    const QByteArray reply = SendGameMgrSql(localgames::PageStatement(page));
    return Guarded("loadLocalGamePage", [&] {
        return ReadRows(reply, nullptr, [&](SqlReply &row) {
            localgames::MergeLocalRow(games, localgames::ReadRow(row), &initials);
        });
    });
}

int SrcDataAccess::loadServerGames(const QString &server, GameMap &serverGames, const GameMap &games,
                                   bool isConsole, const StopCheck &stopped)
{
    serverGames = localgames::PresentGames(games);
    int count = 0;
    const int counted = countRows(&server, count);
    if (counted != kOk)
        return counted;
    if (count <= 0)
        return count;
    return PagedReadUpTo(
        count, kMaxGameRows,
        [&](quint32 page) { return loadServerGamePage(server, serverGames, page, isConsole); }, stopped);
}

int SrcDataAccess::loadServerGamePage(const QString &server, GameMap &serverGames, quint32 page,
                                      bool isConsole)
{
    const QByteArray reply = SendGameMgrSqlTo(server, localgames::PageStatement(page));
    return Guarded("loadServerGamePage", [&] {
        return ReadRows(reply, nullptr, [&](SqlReply &row) {
            localgames::MergeServerRow(serverGames, localgames::ReadRow(row), isConsole);
        });
    });
}

int SrcDataAccess::updateGame(const GameRecord &game, QString &errorText)
{
    const SqlStatement statement = localgames::UpdateStatement(game);
    if (!statement.ok()) {
        errorText = statement.error();
        return kNoReply;
    }
    const QByteArray reply = SendGameMgrSql(statement);
    return Guarded("updateGame", [&] { return ReadStatus(reply, &errorText); });
}
