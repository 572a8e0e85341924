#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVector>

#include <cstdint>

namespace testpeer {

class TestPeer;

// The game manager's own tables in a peer's vgamemgr database.
namespace gamemgr {

// tGameList, tOption and tSpeedLimit.
bool createTables(TestPeer &peer, QString *error = nullptr);

// The columns of tGameList in the order gameRow() fills them: GID, gname,
// downpath, downver, syncpath, syncver, autoupdate, gfirstdowntime,
// gupdatetime, gsize (kilobytes), gparameter, gprogress, grungame,
// glastclicktime, svrclick, svrclick2.
const QStringList &gameListColumns();
QVariantList gameRow(std::uint32_t gid, const QString &gname, std::uint32_t downver, std::uint32_t sizeKb,
                     const QString &downpath = QString());
bool addGames(TestPeer &peer, const QVector<QVariantList> &rows, QString *error = nullptr);

bool addOptions(TestPeer &peer, const QVector<QVariantList> &nameValueRows, QString *error = nullptr);
// TIMES, enableupdate, speed.
bool addSpeedLimits(TestPeer &peer, const QVector<QVariantList> &rows, QString *error = nullptr);

} // namespace gamemgr
} // namespace testpeer
