/*
 * Shows the most popular games as a table with a fixed number of rows. A refill enters through
 * setGames(), which ranks the list here, or setRanked(), which takes a ranking made elsewhere;
 * both keep the full list and store the shown part with showRanked(). After a refill the views
 * hear only about rows whose content differs, while sort() ranks the kept list again and announces
 * the whole table. Both then emit refreshSelect(), so a listener can put its selection back once
 * the rows are final.
 */
#include "GameHotAnalyseModel.h"

#include "widgets/CellMarkup.h"

namespace {

const int kCentred = Qt::AlignCenter;

// Compares what a row displays. Each category is resolved through the names of its own time, so a
// renamed category counts as a change even when the game's data is the same.
bool sameRow(const HotGame &a, const HotGame &b, const CategoryNames &oldNames, const CategoryNames &newNames)
{
    return a.gid == b.gid && a.gname == b.gname && a.svrclick == b.svrclick &&
           hotgames::categoryText(a, oldNames) == hotgames::categoryText(b, newNames);
}

} // namespace

const ColumnMap &GameHotAnalyseModel::columnMap()
{
    static const ColumnMap columns{
        {Rank, {QStringLiteral("排名TOP"), kCentred, true, 200}},
        {Name, {QStringLiteral("游戏名称"), kCentred, true, 300}},
        {Category, {QStringLiteral("游戏类别"), kCentred, true, 300}},
        {Popularity, {QStringLiteral("热门度"), kCentred, true, 200}},
    };
    return columns;
}

GameHotAnalyseModel::GameHotAnalyseModel(QObject *parent)
    : TableModelBase(columnMap(), parent)
{
}

void GameHotAnalyseModel::setGames(const QVector<HotGame> &games, const CategoryNames &categories)
{
    setRanked(hotgames::ranked({games, categories}, m_order));
}

void GameHotAnalyseModel::setRanked(const RankedGames &ranked)
{
    // The old names and rows must be copied before the members are overwritten, since the
    // comparison below needs both states.
    const CategoryNames oldNames = m_categories;
    // Kept for sort(), which ranks them anew in the other order.
    m_games = ranked.listed;
    m_categories = ranked.categories;
    const QVector<HotGame> old = m_shown;
    showRanked(ranked.order == m_order ? ranked.top : hotgames::rank(m_games, m_order));
    // Ten rows always: announce the rows whose content changed, nothing else.
    for (int row = 0; row < hotgames::kShownGames;) {
        // A row differs when it gained or lost its game, or when both games exist and read
        // differently. Going from 7 to 9 games, rows 7 and 8 differ for having had no old game,
        // while row 9 is empty on both sides and stays silent. The rank text needs no check, as it
        // depends on the row and the order, which a refill leaves alone.
        const auto differs = [&](int r) {
            const bool hadOld = r < old.size();
            const bool hasNew = r < m_shown.size();
            return hadOld != hasNew || (hasNew && !sameRow(old[r], m_shown[r], oldNames, m_categories));
        };
        if (!differs(row)) {
            ++row;
            continue;
        }
        // Adjacent changed rows go out as one range: changes in rows 2, 3, 4 and 7 give two
        // signals, 2 to 4 and 7 to 7.
        const int first = row;
        while (row < hotgames::kShownGames && differs(row))
            ++row;
        emit dataChanged(index(first, 0), index(row - 1, ColumnCount - 1));
    }
    emit refreshSelect();
}

void GameHotAnalyseModel::showRanked(QVector<HotGame> shown)
{
    m_shown = std::move(shown);
    // Rebuilt from nothing, so a game that dropped out of the ranking leaves no stale row behind.
    m_rowIndex.clear();
    for (int row = 0; row < m_shown.size(); ++row)
        m_rowIndex.insert(m_shown[row].gid, row);
}

quint32 GameHotAnalyseModel::gameId(int row) const
{
    return row >= 0 && row < m_shown.size() ? m_shown[row].gid : 0;
}

int GameHotAnalyseModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : hotgames::kShownGames;
}

QVariant GameHotAnalyseModel::cellData(int row, int column, int role) const
{
    if (role == Qt::TextAlignmentRole || row >= m_shown.size())
        return QVariant(); // the column's alignment; rows past the last game stay empty
    const HotGame &game = m_shown[row];
    switch (role) {
    case cellmarkup::PlainTextRole:
        return column == Name || column == Category;
    case RawValueRole:
        return column == Popularity ? QVariant(game.svrclick) : QVariant();
    case Qt::DisplayRole:
        break;
    default:
        return QVariant();
    }
    switch (column) {
    case Rank:
        // In descending order row 0 reads "No 1"; in ascending order the ten rows count down, from
        // "No 10" in row 0 to "No 1" in row 9.
        return QStringLiteral("No %1").arg(m_order == Qt::DescendingOrder ? row + 1 : hotgames::kShownGames - row);
    case Name:
        return game.gname;
    case Category:
        return hotgames::categoryText(game, m_categories);
    case Popularity:
        return QString::number(game.svrclick);
    }
    return QVariant();
}

void GameHotAnalyseModel::permuteRows(const QVector<int> &)
{
    // Rows are places in the ranking: sort() ranks anew instead.
}

Qt::ItemFlags GameHotAnalyseModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    if (index.column() == Rank)
        return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsUserCheckable;
    return TableModelBase::flags(index);
}

void GameHotAnalyseModel::sort(int, Qt::SortOrder order)
{
    if (m_games.isEmpty())
        return;
    m_order = order;
    showRanked(hotgames::rank(m_games, m_order));
    // The rank texts depend on the order too, so the whole table is announced, even rows whose
    // game stays in place.
    emit dataChanged(index(0, 0), index(hotgames::kShownGames - 1, ColumnCount - 1));
    emit refreshSelect();
}
