// SrcDataAccess: the game manager's tGameList.
#include "SrcDataAccess.h"

#include "GameMgrSql.h"
#include "GameTableRead.h"
#include "LocalGameRows.h"
#include "NameInitials.h"

#include "dataaccess/SqlQueryFrame.h"

using namespace sqlframe;

// The null server name selects the console server; loadServerGames passes the address of a name to
// the same reader.
int SrcDataAccess::loadLocalGames(GameMap &games, const StopCheck &stopped)
{
    GameTableRead table;
    const int result = table.read(nullptr, stopped);
    // The result isn't tested before the merge, so the rule that a failed read merges nothing
    // depends on which rows the table hands out after a failure.
    localgames::MergeLocalRows(games, table.rows());
    return result;
}

int SrcDataAccess::loadLocalGamePage(GameMap &games, quint32 page)
{
    // Kept outside the row callback so that all rows of the page share one encoder.
    NameInitials initials;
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
    GameTableRead table;
    const int result = table.read(&server, stopped);
    // The map is replaced whatever the result, so earlier content doesn't survive a call.
    // loadServerGamePage, by contrast, merges its rows into the map it is given.
    serverGames = localgames::ServerGames(games, table.rows(), isConsole);
    return result;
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
    // A statement that could not be built is not sent. The caller gets -1 with the statement's own
    // error text, so -1 here doesn't always mean a silent server.
    if (!statement.ok()) {
        errorText = statement.error();
        return kNoReply;
    }
    const QByteArray reply = SendGameMgrSql(statement);
    return Guarded("updateGame", [&] { return ReadStatus(reply, &errorText); });
}
