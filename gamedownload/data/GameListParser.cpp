#include "GameListParser.h"

#include "NameInitials.h"
#include "WireVarint.h"

#include "dataaccess/ReplyProblemLog.h"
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
// Returns when they next change as time passes: the first second at which a
// game counted as recent no longer is.
qint64 countListed(const QVector<ListedEntry> &entries, GameTypeMap &types, qint64 now)
{
    // Categories missing from this list keep their records but count afresh too.
    for (GameTypeRecord &type : types) {
        type.listedCount = 0;
        type.recentCount = 0;
        type.listedSize = 0;
    }
    qint64 changeAt = INT64_MAX;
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
        if (qint64(g.idcuptime) >= now - kRecentSeconds) {
            ++type->recentCount;
            changeAt = std::min(changeAt, qint64(g.idcuptime) + kRecentSeconds + 1);
        }
    }
    return changeAt;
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

quint64 CountListEntries(const QByteArray &blob)
{
    const auto *p = reinterpret_cast<const uchar *>(blob.constData());
    const auto *const end = p + blob.size();
    quint64 entries = 0;
    quint64 tag = 0;
    quint64 value = 0;
    while (p != end && ReadWireVarint(p, end, kMaxVarintBytes, tag)) {
        ++entries;
        const auto skip = [&](quint64 bytes) {
            if (bytes > quint64(end - p))
                return false;
            p += bytes;
            return true;
        };
        bool whole = true;
        switch (tag & 7) {
        case 0:
            whole = ReadWireVarint(p, end, kMaxVarintBytes, value);
            break;
        case 1:
            whole = skip(8);
            break;
        case 2:
            whole = ReadWireVarint(p, end, kMaxVarintBytes, value) && skip(value);
            break;
        case 3: // a group's start and end: the fields between them count
        case 4:
            break;
        case 5:
            whole = skip(4);
            break;
        default:
            whole = false;
        }
        // The parse stops where the wire format breaks, and so does the count.
        if (!whole)
            break;
    }
    return entries;
}

bool ReportOversizeList(const QByteArray &md5, quint64 entries)
{
    const QString digest = QString::fromLatin1(md5.toHex());
    return ReplyProblemLog::report(
        QStringLiteral("game list entries:") + digest,
        QStringLiteral("central game list %1 refused: %2 entries, more than the %3 "
                       "a list may hold; the last good list stays")
            .arg(digest)
            .arg(entries)
            .arg(kMaxListEntries));
}

ParsedGameList ParseGameListBlob(const QByteArray &blob)
{
    ParsedGameList parsed;
    if (blob.isEmpty())
        return parsed;
    // Counted before anything is allocated for it.
    const quint64 entries = CountListEntries(blob);
    if (entries > kMaxListEntries) {
        parsed.refused = true;
        parsed.entries = entries;
        return parsed;
    }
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
    (void)countListed(entries, types, now);
}

int ParseGameList(GameTypeMap &types, GameMap &games, GameIdList &ranking)
{
    const GameListCopy copy = CopyGameListBuffer();
    if (copy.bytes.isEmpty()) {
        games.clear();
        ranking.clear();
        return 0;
    }
    ParsedGameList parsed = ParseGameListBlob(copy.bytes);
    if (parsed.refused) {
        ReportOversizeList(copy.md5, parsed.entries);
        return 0;
    }
    ApplyGameList(std::move(parsed), types, games, ranking, QDateTime::currentSecsSinceEpoch());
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
        m_generation = 0;
        m_blob.clear();
        return 0;
    }
    std::optional<ParsedGameList> parsed;
    if (copy.generation != m_generation && copy.generation != m_refusedGeneration) {
        ParsedGameList read = ParseGameListBlob(copy.bytes);
        if (read.refused) {
            ReportOversizeList(copy.md5, read.entries);
            m_refusedGeneration = copy.generation;
        } else {
            m_generation = copy.generation;
            m_blob = copy.bytes;
            m_types = read.types;
            m_entries = listedEntries(read.games);
            m_built = false;
            parsed = std::move(read);
        }
    }
    if (m_generation == 0) {
        // Nothing but refused lists so far.
        games.clear();
        ranking.clear();
        return 0;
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
    // Counted again only when the list, the categories or the recent games
    // changed: a refresh every few seconds would count the same every time.
    const bool countsHold = m_countedGeneration == m_generation && m_countedAgainst == flags
        && now >= m_countedAt && now < m_countsChangeAt;
    if (countsHold) {
        for (auto type = types.begin(); type != types.end(); ++type) {
            const ListedCounts counts = m_counts.value(type.key());
            type->listedCount = counts.listed;
            type->recentCount = counts.recent;
            type->listedSize = counts.size;
        }
        return 0;
    }
    m_countsChangeAt = countListed(m_entries, types, now);
    m_countedAt = now;
    m_countedGeneration = m_generation;
    m_countedAgainst = flags;
    m_counts.clear();
    for (auto type = types.cbegin(); type != types.cend(); ++type)
        m_counts.insert(type.key(), {type->listedCount, type->recentCount, type->listedSize});
    return 0;
}
