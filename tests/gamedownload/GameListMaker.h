#pragma once

// Central game lists for the tests: a serialized pl_msg from a few fields.

#include "gamedownload/data/GameListBuffer.h"
#include "vgamemgr/plmsg.pb.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QString>
#include <QVector>

namespace gamelistmaker {

struct Type
{
    quint32 tkey = 0;
    QString tname;
    quint32 tshow = 1;
};

struct Game
{
    quint32 gid = 0;
    quint32 cid = 0;
    QString gname;
    quint32 idcclick = 0;
    quint32 idcdelete = 0;
    quint32 idcuptime = 0;
    quint64 gsize = 0;
};

inline QByteArray blob(const QVector<Type> &types, const QVector<Game> &games)
{
    plmsg::pl_msg list;
    list.set_ver(3);
    for (const Type &t : types) {
        auto *type = list.add_vtype();
        type->set_tkey(t.tkey);
        type->set_tname(t.tname.toStdString());
        type->set_tshow(t.tshow);
    }
    for (const Game &g : games) {
        auto *game = list.add_vgame();
        game->set_gid(g.gid);
        game->set_cid(g.cid);
        game->set_gname(g.gname.toStdString());
        game->set_galias(QStringLiteral("alias%1").arg(g.gid).toStdString());
        game->set_idcclick(g.idcclick);
        game->set_idcdelete(g.idcdelete);
        game->set_idcuptime(g.idcuptime);
        game->set_gsize(g.gsize);
        game->set_torrentid(QStringLiteral("t%1").arg(g.gid).toStdString());
    }
    return QByteArray::fromStdString(list.SerializeAsString());
}

// A list of `entries` entries of 2 bytes each, the cheapest a list can hold:
// one category (key 0, named "zz"), then empty games.
inline QByteArray emptyEntries(int entries)
{
    QByteArray list = QByteArray::fromHex("1a06080012027a7a");
    list.reserve(2 * entries + 6);
    for (int i = 1; i < entries; ++i)
        list.append("\x22\x00", 2);
    return list;
}

// Makes the list the published one, as a finished transfer does.
inline void publish(const QByteArray &bytes)
{
    GameListBuffer::instance().publish(bytes, QCryptographicHash::hash(bytes, QCryptographicHash::Md5));
}

} // namespace gamelistmaker
