#include "RankListModel.h"

#include "widgets/CellMarkup.h"

#include <QColor>

RankListModel::RankListModel(const ColumnMap &columns, QObject *parent)
    : QAbstractTableModel(parent)
    , m_columns(columns)
{
}

void RankListModel::setRanks(const QVector<RankEntry> &rows)
{
    if (rows.size() != m_rows.size()) {
        beginResetModel();
        m_rows = rows;
        endResetModel();
    } else {
        m_rows = rows;
        if (!m_rows.isEmpty())
            emit dataChanged(index(0, 0), index(m_rows.size() - 1, columnCount() - 1));
    }
    emit refreshSelect();
}

int RankListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows.size();
}

int RankListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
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

QVariant RankListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_rows.size() || index.column() < 0 ||
        index.column() >= columnCount())
        return QVariant();
    const RankEntry &row = m_rows[index.row()];
    switch (role) {
    case Qt::DisplayRole:
        return displayText(row, index.column());
    case Qt::TextAlignmentRole:
        return columns::alignment(m_columns, index.column());
    case Qt::ForegroundRole:
        return row.current ? QColor(255, 0, 0) : QColor(0, 0, 0);
    case cellmarkup::PlainTextRole:
        // A ranked name from the service, unless the model itself marked it red.
        return index.column() == NameColumn && !row.current;
    }
    return QVariant();
}

QVariant RankListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    return columns::headerData(m_columns, section, orientation, role);
}

Qt::ItemFlags RankListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    if (index.column() == RankColumn)
        return Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled;
    return QAbstractTableModel::flags(index);
}
