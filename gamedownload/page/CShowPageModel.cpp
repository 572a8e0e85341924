/*
 * Supplies the cells, the sort order and the reload entry points of the game table on top of
 * RecordTableModel. Each reload hands the rows to the base class and then emits refreshSelect, so
 * listeners find the new rows in place. The order rests on one comparison, lessByColumn: the model
 * reaches it through recordLess, and sortRows uses it on a plain vector, so rows sorted on another
 * thread arrive in the order the model would give them. recordData serves display texts and raw
 * values from the same record.
 */
#include "CShowPageModel.h"

#include "widgets/CellMarkup.h"

#include <algorithm>

namespace {

constexpr int kCentred = Qt::AlignHCenter | Qt::AlignVCenter;

} // namespace

const ColumnMap &g_gameColumns()
{
    static const ColumnMap columns = {
        {CShowPageModel::Name, {QStringLiteral("游戏名称"), kCentred, true, 300}},
        {CShowPageModel::Category, {QStringLiteral("游戏类别"), kCentred, true, 200}},
        {CShowPageModel::Size, {QStringLiteral("游戏大小(MB)"), kCentred, true, 200}},
        {CShowPageModel::Popularity, {QStringLiteral("全网热度"), kCentred, true, 300}},
        {CShowPageModel::State, {QStringLiteral("状态/下载"), kCentred, true, 100}},
    };
    return columns;
}

// The order is set through TableModelBase::sort because sort() of this class returns at once on an
// empty table, which it still is here.
CShowPageModel::CShowPageModel(QObject *parent)
    : RecordTableModel<GameRow, quint32>(g_gameColumns(), parent)
{
    // Until the operator picks a column: by size, largest first.
    TableModelBase::sort(Size, Qt::DescendingOrder);
    // refreshSelect() lets the page select its games again after any reload.
    setInPlaceWhenAllNew(true);
}

void CShowPageModel::setGames(QVector<GameRow> rows)
{
    setRecords(std::move(rows));
    emit refreshSelect();
}

void CShowPageModel::swapGames(QVector<GameRow> rows)
{
    swapRecords(std::move(rows));
    emit refreshSelect();
}

void CShowPageModel::setSortedGames(QVector<GameRow> rows, int column, Qt::SortOrder order)
{
    setSortedRecords(std::move(rows), column, order);
    emit refreshSelect();
}

void CShowPageModel::swapSortedGames(QVector<GameRow> rows, int column, Qt::SortOrder order)
{
    swapSortedRecords(std::move(rows), column, order);
    emit refreshSelect();
}

void CShowPageModel::sortRows(QVector<GameRow> &rows, int column, Qt::SortOrder order)
{
    if (column < 0)
        return;
    // As the model's own sort: stable, descending by swapping the operands.
    const bool ascending = order == Qt::AscendingOrder;
    // Negating lessByColumn for descending order would report equal rows as less than each other,
    // which std::stable_sort does not allow.
    std::stable_sort(rows.begin(), rows.end(), [&](const GameRow &a, const GameRow &b) {
        return ascending ? lessByColumn(a, b, column) : lessByColumn(b, a, column);
    });
}

QString CShowPageModel::displayText(const QModelIndex &index) const
{
    return data(index, Qt::DisplayRole).toString();
}

const GameRow *CShowPageModel::gameAt(const QModelIndex &index) const
{
    // An index of another model, such as a proxy, is refused, since its row numbers need not match
    // these. The pointer leads into the model's own rows, so use it before the next reload or
    // sort.
    if (!index.isValid() || index.model() != this || index.row() >= rowCount() || index.column() >= columnCount())
        return nullptr;
    return &record(index.row());
}

QHash<quint32, int> CShowPageModel::rowIndex() const
{
    // A snapshot: a later reload or sort can make the row numbers stale.
    QHash<quint32, int> rows;
    rows.reserve(rowCount());
    for (int row = 0; row < rowCount(); ++row)
        rows.insert(record(row).gid, row);
    return rows;
}

Qt::ItemFlags CShowPageModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    if (index.column() == Name)
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}

void CShowPageModel::sort(int column, Qt::SortOrder order)
{
    if (rowCount() == 0)
        return;
    TableModelBase::sort(column, order);
    emit refreshSelect();
}

QVariant CShowPageModel::recordData(const GameRow &row, int column, int role) const
{
    switch (role) {
    case Qt::UserRole:
        return row.gid;
    case cellmarkup::PlainTextRole:
        return column == Name || column == Category;
    case Qt::DisplayRole:
        switch (column) {
        case Name:
            return row.gname;
        case Category:
            return row.category;
        case Size:
            // Bytes to MB of 1024 * 1024 bytes: 1572864 shows as 1.50.
            return QString::number(double(row.gsize) / 1048576.0, 'f', 2);
        case Popularity:
            return QString::number(row.idcclick);
        case State:
            return row.state;
        default:
            return QVariant();
        }
    // Numbers stay numbers here, where the display role gives text; State yields localState
    // instead of the shown text.
    case RawValueRole:
        switch (column) {
        case Name:
            return row.gname;
        case Category:
            return row.category;
        case Size:
            return row.gsize;
        case Popularity:
            return row.idcclick;
        case State:
            return row.localState;
        default:
            return QVariant();
        }
    default:
        return QVariant();
    }
}

bool CShowPageModel::recordLess(const GameRow &left, const GameRow &right, int column) const
{
    return lessByColumn(left, right, column);
}

bool CShowPageModel::lessByColumn(const GameRow &left, const GameRow &right, int column)
{
    // Texts by their UTF-16 code units; every other column unordered.
    switch (column) {
    case Name:
        // So "10" comes before "9", and "B" before "a".
        return QString::compare(left.gname, right.gname, Qt::CaseSensitive) < 0;
    case Category:
        return QString::compare(left.category, right.category, Qt::CaseSensitive) < 0;
    case Size:
        return left.gsize < right.gsize;
    case Popularity:
        return left.idcclick < right.idcclick;
    case State:
        return left.localState < right.localState;
    default:
        return false;
    }
}
