/*
 * Feeds a ranking table from a list of rows that setRanks swaps as a whole. cellData answers each
 * role and leaves the visible text to displayText, which puts the machine's own row in red markup;
 * permuteRows rearranges the same list. refreshSelect goes out after a swap, once the new rows are
 * in place.
 */
#include "RankListModel.h"

#include "widgets/CellMarkup.h"

#include <QColor>

RankListModel::RankListModel(const ColumnMap &columns, QObject *parent)
    : TableModelBase(columns, parent)
{
}

void RankListModel::setRanks(const QVector<RankEntry> &rows)
{
    // A reset invalidates persistent indexes, so it is kept for a changed row count; with an equal
    // count the indexes stay valid and only the contents are announced as changed.
    if (rows.size() != m_rows.size()) {
        beginResetModel();
        m_rows = rows;
        endResetModel();
    } else {
        m_rows = rows;
        // Without rows the last index would be at row -1, which is invalid.
        if (!m_rows.isEmpty())
            emit dataChanged(index(0, 0), index(m_rows.size() - 1, columnCount() - 1));
    }
    emit refreshSelect();
}

int RankListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows.size();
}

QVariant RankListModel::displayText(const RankEntry &row, int column) const
{
    const bool notRanked = row.sort == rankquery::kNotRanked;
    switch (column) {
    case RankColumn:
        if (notRanked)
            return QVariant();
        return row.current ? cellmarkup::redText(QString::number(row.sort)) : QString::number(row.sort);
    case NameColumn:
        if (notRanked)
            return cellmarkup::redText(QStringLiteral("暂未上榜"));
        return row.current ? cellmarkup::redText(row.name) : row.name;
    case MarkColumn:
        return row.current && !notRanked ? cellmarkup::redText(QStringLiteral("(当前硬件)")) : QString();
    }
    return QVariant();
}

QVariant RankListModel::cellData(int row, int column, int role) const
{
    const RankEntry &entry = m_rows[row];
    switch (role) {
    case Qt::DisplayRole:
        return displayText(entry, column);
    case Qt::ForegroundRole:
        return entry.current ? QColor(255, 0, 0) : QColor(0, 0, 0);
    case RawValueRole:
        // For a part that is not ranked the raw rank is kNotRanked (-1), although its rank cell
        // shows nothing.
        return column == RankColumn ? QVariant(entry.sort) : column == NameColumn ? QVariant(entry.name) : QVariant();
    case cellmarkup::PlainTextRole:
        // A ranked name from the service, unless the model itself marked it red.
        return column == NameColumn && !entry.current;
    }
    return QVariant();
}

void RankListModel::permuteRows(const QVector<int> &order)
{
    QVector<RankEntry> moved;
    moved.reserve(order.size());
    // order[i] is the old row that moves to place i: {2, 0, 1} puts old row 2 first.
    for (int row : order)
        moved.append(m_rows[row]);
    m_rows = moved;
}

Qt::ItemFlags RankListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    if (index.column() == RankColumn)
        return Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled;
    return QAbstractTableModel::flags(index);
}
