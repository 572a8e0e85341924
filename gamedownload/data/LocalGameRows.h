#pragma once

#include "GameRecord.h"

#include "dataaccess/SqlStatement.h"

#include <QString>
#include <QVector>
#include <QtGlobal>

class NameInitials;
class SqlReply;

// The game manager's tGameList: its statements, one row as read, and how a row
// merges into the game maps.
namespace localgames {

extern const char kCountStatement[];

// One tGameList row in the fixed column order of the page statement.
struct Row
{
    quint32 GID = 0;
    QString gname;
    QString downpath;
    quint32 downver = 0;
    QString syncpath;
    quint32 syncver = 0;
    quint32 autoupdate = 0;
    quint32 gfirstdowntime = 0;
    quint32 gupdatetime = 0;
    quint32 gsize = 0; // kilobytes
    QString gparameter;
    QString gprogress;
    QString grungame;
    quint32 glastclicktime = 0;
    quint32 svrclick = 0;
    quint32 svrclick2 = 0;
};

SqlStatement PageStatement(quint32 page);
Row ReadRow(SqlReply &reply);

// Every game back to not downloaded and without a P2P task, as before the
// console's rows merge in. A map without either (freshly parsed) stays shared.
void ClearLocalStates(GameMap &games);

// The console server's row into the game map: kept when it is a custom game or
// has a downloaded version (the game is then present); other rows change nothing.
// initials: the converter for custom games' names, made here when none is given.
void MergeLocalRow(GameMap &games, const Row &row, NameInitials *initials = nullptr);

// A server's row into that server's map of present games: stored only for a
// game already there, with a version or a size. On a server other than the
// console the row's download path and version describe the copy's sync source.
void MergeServerRow(GameMap &serverGames, const Row &row, bool isConsole);

// The present games of the game map as the starting point of a server's map.
GameMap PresentGames(const GameMap &games);

// The console's table into the game map: every local state cleared, then each
// row merged (MergeLocalRow).
void MergeLocalRows(GameMap &games, const QVector<Row> &rows);

// A server's map: the present games of the game map with the rows of that
// server's table merged (MergeServerRow).
GameMap ServerGames(const GameMap &games, const QVector<Row> &rows, bool isConsole);

// The statement that writes the game's local columns (texts quoted).
SqlStatement UpdateStatement(const GameRecord &game);

} // namespace localgames
