#include "GameHotAnalyseModel.h"

#include "widgets/CellMarkup.h"

namespace {

const int kCentred = Qt::AlignCenter;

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
    : QAbstractTableModel(parent)
{
}

void GameHotAnalyseModel::setGames(const QVector<HotGame> &games, const CategoryNames &categories)
{
    const CategoryNames oldNames = m_categories;
    m_games.clear();
    for (const HotGame &game : games) {
        if (hotgames::isListed(game))
            m_games.append(game);
    }
    m_categories = categories;
    const QVector<HotGame> shown = hotgames::rank(m_games, m_order);

    // Ten rows always: announce the rows whose content changed, nothing else.
    const QVector<HotGame> old = m_shown;
    m_shown = shown;
    m_rowIndex.clear();
    for (int row = 0; row < m_shown.size(); ++row)
        m_rowIndex.insert(m_shown[row].gid, row);
    for (int row = 0; row < hotgames::kShownGames; ++row) {
        const bool hadOld = row < old.size();
        const bool hasNew = row < m_shown.size();
        if (hadOld != hasNew || (hasNew && !sameRow(old[row], m_shown[row], oldNames, m_categories)))
            emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
    }
    emit refreshSelect();
}

quint32 GameHotAnalyseModel::gameId(int row) const
{
    return row >= 0 && row < m_shown.size() ? m_shown[row].gid : 0;
}

int GameHotAnalyseModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : hotgames::kShownGames;
}

int GameHotAnalyseModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(columnMap().size());
}

QVariant GameHotAnalyseModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.column() < 0 || index.column() >= ColumnCount)
        return QVariant();
    if (role == Qt::TextAlignmentRole)
        return columns::alignment(columnMap(), index.column());
    if (index.row() >= m_shown.size())
        return QVariant();
    const HotGame &game = m_shown[index.row()];
    if (role == cellmarkup::PlainTextRole)
        return index.column() == Name || index.column() == Category;
    if (role != Qt::DisplayRole)
        return QVariant();
    switch (index.column()) {
    case Rank:
        return QStringLiteral("No %1")
            .arg(m_order == Qt::DescendingOrder ? index.row() + 1 : hotgames::kShownGames - index.row());
    case Name:
        return game.gname;
    case Category:
        return hotgames::categoryText(game, m_categories);
    case Popularity:
        return QString::number(game.svrclick);
    }
    return QVariant();
}

QVariant GameHotAnalyseModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    return columns::headerData(columnMap(), section, orientation, role);
}

Qt::ItemFlags GameHotAnalyseModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    if (index.column() == Rank)
        return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsUserCheckable;
    return QAbstractTableModel::flags(index);
}

void GameHotAnalyseModel::sort(int column, Qt::SortOrder order)
{
    if (m_games.isEmpty())
        return;
    m_sortColumn = column; // the ranking is by popularity whatever the column
    m_order = order;
    m_shown = hotgames::rank(m_games, m_order);
    m_rowIndex.clear();
    for (int row = 0; row < m_shown.size(); ++row)
        m_rowIndex.insert(m_shown[row].gid, row);
    emit dataChanged(index(0, 0), index(hotgames::kShownGames - 1, ColumnCount - 1));
    emit refreshSelect();
}
