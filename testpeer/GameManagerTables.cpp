/*
 * Creates and fills three game manager tables in a peer's database. The row builder and the column
 * list form a pair: values are matched to columns by position, so a row from gameRow() fits the
 * insert in addGames(). The tables must be created before rows are added. Failures are returned as
 * false, with the text going to the caller's optional error string.
 */
#include "GameManagerTables.h"

#include "CafeTables.h"
#include "TestPeer.h"

namespace testpeer::gamemgr {

bool createTables(TestPeer &peer, QString *error)
{
    // One script creates the three tables. There is no "if not exists", so a second call on the
    // same database fails in SQLite.
    return peer.exec(
        Service::GameManager,
        QStringLiteral("create table tGameList (GID integer, gname text, downpath text, downver integer, "
                       "syncpath text, syncver integer, autoupdate integer, gfirstdowntime integer, "
                       "gupdatetime integer, gsize integer, gparameter text, gprogress text, "
                       "grungame text, glastclicktime integer, svrclick integer, svrclick2 integer);"
                       "create table tOption (name text, value text);"
                       "create table tSpeedLimit (TIMES integer, enableupdate integer, speed integer);"),
        error);
}

const QStringList &gameListColumns()
{
    static const QStringList columns = {"GID",         "gname",          "downpath",   "downver",
                                        "syncpath",    "syncver",        "autoupdate", "gfirstdowntime",
                                        "gupdatetime", "gsize",          "gparameter", "gprogress",
                                        "grungame",    "glastclicktime", "svrclick",   "svrclick2"};
    return columns;
}

QVariantList gameRow(std::uint32_t gid, const QString &gname, std::uint32_t downver, std::uint32_t sizeKb,
                     const QString &downpath)
{
    // The sixteen values follow the order of gameListColumns(), so a change to one needs the same
    // change in the other. A null downpath for gid 7 gives D:\Games\7, while an empty but non-null
    // string is kept.
    return {qlonglong(gid),
            gname,
            downpath.isNull() ? QStringLiteral("D:\\Games\\%1").arg(gid) : downpath,
            qlonglong(downver),
            QString(),
            0,
            1,
            1700000000,
            1700100000,
            qlonglong(sizeKb),
            QString(),
            QString(),
            QString(),
            1700200000,
            0,
            0};
}

bool addGames(TestPeer &peer, const QVector<QVariantList> &rows, QString *error)
{
    return cafe::insertRows(peer, int(Service::GameManager), QStringLiteral("tGameList"), gameListColumns(),
                            rows, error);
}

bool addOptions(TestPeer &peer, const QVector<QVariantList> &nameValueRows, QString *error)
{
    return cafe::insertRows(peer, int(Service::GameManager), QStringLiteral("tOption"), {"name", "value"},
                            nameValueRows, error);
}

bool addSpeedLimits(TestPeer &peer, const QVector<QVariantList> &rows, QString *error)
{
    return cafe::insertRows(peer, int(Service::GameManager), QStringLiteral("tSpeedLimit"),
                            {"TIMES", "enableupdate", "speed"}, rows, error);
}

} // namespace testpeer::gamemgr
