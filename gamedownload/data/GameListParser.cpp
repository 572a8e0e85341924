#include "GameListParser.h"

#include "NameInitials.h"

#include "vgamemgr/plmsg.pb.h"

#include <google/protobuf/arena.h>

#include <QDateTime>
#include <QHash>

#include <algorithm>
#include <optional>
#include <utility>

namespace {

constexpr qint64 kRecentSeconds = 604800;

QString utf8(const std::string &text)
{
    return QString::fromUtf8(text.data(), int(text.size()));
}

GameRecord centralRecord(const plmsg::pl_msg::game &g, NameInitials &initials)
{
    GameRecord r;
    r.gid = g.gid();
    r.cid = g.cid();
    r.gname = utf8(g.gname());
    r.galias = utf8(g.galias());
    r.gexefile = utf8(g.gexefile());
    r.gmemo = utf8(g.gmemo());
    r.grungame = utf8(g.grungame());
    r.gprogress = utf8(g.gprogress());
    r.gidcdate = g.gidcdate();
    r.gsize = g.gsize();
    r.gfrom = g.gfrom();
    r.idcdelete = g.idcdelete();
    r.idcver = g.idcver();
    r.idcclick = g.idcclick();
    r.gconfig = utf8(g.gconfig());
    r.torrentid = utf8(g.torrentid());
    r.idcuptime = g.idcuptime();
    r.wait = g.wait();
    r.updatemode = g.updatemode();
    r.nameInitials = initials.of(r.gname);
    return r;
}

// Category key -> tshow: what the built game map depends on.
QMap<quint32, bool> shownFlags(const GameTypeMap &types)
{
    QMap<quint32, bool> flags;
    for (auto it = types.cbegin(); it != types.cend(); ++it)
        flags.insert(it.key(), it->tshow);
    return flags;
}

void updateTypes(const QVector<ParsedGameList::Type> &listed, GameTypeMap &types)
{
    for (const ParsedGameList::Type &t : listed) {
        GameTypeRecord record;
        record.tkey = t.tkey;
        record.tname = t.tname;
        record.tshow = t.tshow;
        types.insert(t.tkey, record); // counters start at 0 either way
    }
}

using ListedEntry = GameListParser::ListedEntry;

QVector<ListedEntry> listedEntries(const QVector<GameRecord> &games)
{
    QVector<ListedEntry> entries;
    entries.reserve(games.size());
    for (const GameRecord &g : games)
        entries.append({g.cid, g.idcdelete, g.idcuptime, g.gsize});
    return entries;
}

// The listed counters of every category, from the list's entries in order.
void countListed(const QVector<ListedEntry> &entries, GameTypeMap &types, qint64 now)
{
    // Categories missing from this list keep their records but count afresh too.
    for (GameTypeRecord &type : types) {
        type.listedCount = 0;
        type.recentCount = 0;
        type.listedSize = 0;
    }
    for (const ListedEntry &g : entries) {
        const auto type = types.find(g.cid);
        if (type == types.end() || !type->tshow || g.idcdelete != 0)
            continue;
        ++type->listedCount;
        if (g.idcuptime != 0) {
            // Sizes are the list's word: the sum stops at the largest value.
            const quint64 room = quint64(INT64_MAX) - quint64(type->listedSize);
            type->listedSize = g.gsize >= room ? INT64_MAX : type->listedSize + qint64(g.gsize);
        }
        if (qint64(g.idcuptime) >= now - kRecentSeconds)
            ++type->recentCount;
    }
}

// Moves the records of known categories into the game map.
void buildGames(QVector<GameRecord> &&parsed, const GameTypeMap &types, GameMap &games, GameIdList &ranking)
{
    games.clear();
    // (idcclick, id) of each stored game; a game listed twice counts at its last entry.
    QVector<std::pair<quint32, quint32>> order;
    QHash<quint32, int> position;
    position.reserve(parsed.size());
    order.reserve(parsed.size());
    for (GameRecord &g : parsed) {
        const auto type = types.constFind(g.cid);
        if (type == types.cend())
            continue;
        position.insert(g.gid, order.size());
        order.append({g.idcclick, g.gid});
        g.categoryShown = type->tshow;
        // The list comes in ascending ids as a rule: the end is the usual place.
        const auto stored = games.insert(games.cend(), g.gid, GameRecord());
        std::swap(*stored, g);
    }
    // Descending idcclick; equal ones keep the list's order.
    QVector<std::pair<quint32, quint32>> kept;
    kept.reserve(order.size());
    for (int i = 0; i < order.size(); ++i) {
        if (position.value(order[i].second, -1) == i)
            kept.append(order[i]);
    }
    std::stable_sort(kept.begin(), kept.end(),
                     [](const auto &a, const auto &b) { return a.first > b.first; });
    ranking.clear();
    ranking.reserve(kept.size());
    for (const auto &entry : kept)
        ranking.append(entry.second);
}

} // namespace

ParsedGameList ParseGameListBlob(const QByteArray &blob)
{
    ParsedGameList parsed;
    if (blob.isEmpty())
        return parsed;
    // One arena for the whole message: its thousands of parts go at once.
    google::protobuf::Arena arena;
    auto &list = *google::protobuf::Arena::CreateMessage<plmsg::pl_msg>(&arena);
    (void)list.ParseFromArray(blob.constData(), blob.size());
    for (const auto &t : list.vtype()) {
        ParsedGameList::Type type;
        type.tkey = t.tkey();
        type.tname = utf8(t.tname());
        type.tshow = t.tshow() != 0;
        if (!type.tname.isEmpty())
            parsed.types.append(type);
    }
    parsed.games.reserve(list.vgame_size());
    NameInitials initials;
    for (const auto &g : list.vgame())
        parsed.games.append(centralRecord(g, initials));
    return parsed;
}

void ApplyGameList(ParsedGameList parsed, GameTypeMap &types, GameMap &games, GameIdList &ranking, qint64 now)
{
    updateTypes(parsed.types, types);
    const QVector<ListedEntry> entries = listedEntries(parsed.games);
    buildGames(std::move(parsed.games), types, games, ranking);
    countListed(entries, types, now);
}

int ParseGameList(GameTypeMap &types, GameMap &games, GameIdList &ranking)
{
    const GameListCopy copy = CopyGameListBuffer();
    games.clear();
    ranking.clear();
    if (copy.bytes.isEmpty())
        return 0;
    ApplyGameList(ParseGameListBlob(copy.bytes), types, games, ranking, QDateTime::currentSecsSinceEpoch());
    return 0;
}

int GameListParser::parse(GameTypeMap &types, GameMap &games, GameIdList &ranking, qint64 now)
{
    const GameListCopy copy = CopyGameListBuffer();
    if (copy.bytes.isEmpty()) {
        games.clear();
        ranking.clear();
        if (m_built)
            ++m_buildId;
        m_built = false;
        return 0;
    }
    std::optional<ParsedGameList> parsed;
    if (!m_built || copy.generation != m_generation) {
        parsed = ParseGameListBlob(copy.bytes);
        m_generation = copy.generation;
        m_blob = copy.bytes;
        m_types = parsed->types;
        m_entries = listedEntries(parsed->games);
        m_built = false;
    }
    updateTypes(m_types, types);
    const QMap<quint32, bool> flags = shownFlags(types);
    if (!m_built || flags != m_builtAgainst) {
        // Categories changed under the same list (not in the program's own
        // use): the records are read again.
        if (!parsed)
            parsed = ParseGameListBlob(m_blob);
        buildGames(std::move(parsed->games), types, m_games, m_ranking);
        m_builtAgainst = flags;
        m_built = true;
        ++m_buildId;
    }
    games = m_games;
    ranking = m_ranking;
    countListed(m_entries, types, now);
    return 0;
}
