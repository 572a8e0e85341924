/*
 * Turns the worker's client table into a flat list of items and answers the view by converting a
 * cell into a position in that list. The lookups go through itemNumber, so an empty or foreign
 * index is refused in one place. A reload builds the new list aside, swaps it in between the row
 * signals the view needs, and then has announceChanges compare the old list with the new. States
 * come from a replaceable function, asked at reload and again by stateAt and counts, so a later
 * answer may differ from loadedCounts.
 */
#include "PcMonitorPageModel.h"

#include "PcMonitorGeometry.h"

#include "dataaccess/ClientState.h"
#include "widgets/CellMarkup.h"

#include <algorithm>

namespace {

const QString kLongOfflineTip = QStringLiteral("<table><tr><td align='center'><font size='2' color=#FF0000>"
                                               "我已经很久没有工作了,可能生病了。</font></td></tr></table>");

} // namespace

PcMonitorPageModel::PcMonitorPageModel(QObject *parent)
    : TableModelBase(ColumnMap(), parent),
      m_stateOf(&GetClientState)
{
}

void PcMonitorPageModel::setStateFunction(StateFunction stateOf)
{
    // Calling an empty std::function throws, so an empty argument falls back to GetClientState and
    // m_stateOf stays callable.
    m_stateOf = stateOf ? std::move(stateOf) : StateFunction(&GetClientState);
}

QModelIndex PcMonitorPageModel::index(int row, int column, const QModelIndex &parent) const
{
    // hasIndex refuses positions outside the grid and any valid parent, because rowCount and
    // columnCount give 0 below a cell.
    return hasIndex(row, column, parent) ? createIndex(row, column) : QModelIndex();
}

int PcMonitorPageModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : pcmonitor::rowsFor(m_items.size(), m_columns);
}

int PcMonitorPageModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_columns;
}

int PcMonitorPageModel::itemNumber(const QModelIndex &index) const
{
    // An index of another model would carry a row and column with no meaning here. The column must
    // be checked on its own: with 10 columns, row 0 column 12 would otherwise name machine 12,
    // which belongs to row 1.
    if (!index.isValid() || index.model() != this || index.row() < 0 || index.column() < 0
        || index.column() >= m_columns)
        return -1;
    // Computed in 64 bits so that a large row cannot overflow before the comparison. With 10
    // columns and 23 machines, row 2 column 2 gives 22, the last machine, while row 2 column 3
    // gives 23 and so -1, an empty cell.
    const qint64 number = qint64(index.row()) * m_columns + index.column();
    return number < m_items.size() ? int(number) : -1;
}

QVariant PcMonitorPageModel::cellData(int row, int column, int role) const
{
    const QModelIndex cell = createIndex(row, column);
    const int number = itemNumber(cell);
    switch (role) {
    case Qt::DisplayRole:
        return number < 0 ? QVariant() : QVariant(m_items.at(number).record->MACHINE);
    case Qt::ToolTipRole:
        return QString(); // no standard tooltip over the grid
    case Qt::TextAlignmentRole:
        return int(Qt::AlignVCenter);
    case Qt::UserRole:
    case cellmarkup::PlainTextRole: // machine names come from the clients
        return number < 0 ? QVariant() : QVariant(true);
    default:
        return QVariant();
    }
}

QVariant PcMonitorPageModel::headerData(int, Qt::Orientation, int) const
{
    return QVariant();
}

Qt::ItemFlags PcMonitorPageModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

void PcMonitorPageModel::sort(int column, Qt::SortOrder order)
{
    if (m_items.isEmpty())
        return;
    // The request is recorded but m_items is not reordered; refreshAll makes the view read the
    // cells again.
    m_sorted = true;
    m_sortColumn = column;
    m_sortOrder = int(order);
    refreshAll();
}

void PcMonitorPageModel::reload(const ClientMap &clients)
{
    // While the worker's replies repeat it hands out the same shared table:
    // the machines keep their wrappers and only their states are asked again.
    QVector<Item> next;
    if (m_loaded && clients.isSharedWith(m_clients)) {
        // This copy shares its data with m_items until the loop below writes to it and detaches
        // it. The old announced states therefore survive for the comparison, while both lists
        // point to the same records.
        next = m_items;
    } else {
        next.reserve(clients.size());
        for (auto it = clients.cbegin(); it != clients.cend(); ++it)
            next.append(Item{QSharedPointer<const ClientRecord>::create(it.value()), -1});
    }
    Counts counts;
    for (Item &item : next) {
        // Each state is asked once here and serves both the counts and the later comparison, so
        // the two agree even if a machine changes state during the reload.
        item.announcedState = m_stateOf(*item.record);
        tally(counts, item.announcedState);
    }
    // Holding this copy keeps the table's data alive and makes a writer detach before changing it.
    // The isSharedWith test of the next reload thus cannot mistake a changed table for the old
    // one.
    m_clients = clients;
    m_loadedCounts = counts;

    const int rowsBefore = rowCount();
    const int rowsAfter = pcmonitor::rowsFor(next.size(), m_columns);
    const QVector<Item> before = m_items; // shared, for the comparison after the swap
    // Qt requires the begin call before rowCount changes and the end call after it, so the swap
    // stands between them. rowCount follows m_items.size(), and next.size() was read before the
    // move emptied next.
    if (rowsAfter > rowsBefore) {
        beginInsertRows(QModelIndex(), rowsBefore, rowsAfter - 1);
        m_items = std::move(next);
        endInsertRows();
    } else if (rowsAfter < rowsBefore) {
        beginRemoveRows(QModelIndex(), rowsAfter, rowsBefore - 1);
        m_items = std::move(next);
        endRemoveRows();
    } else {
        m_items = std::move(next);
    }
    // The row signals cover only whole rows added or removed. Machines that fill or leave cells in
    // a row that stays, such as the empty tail of the last one, are found by this comparison of
    // the common rows.
    announceChanges(before, std::min(rowsBefore, rowsAfter));
    m_loaded = true;
    emit refreshSelect();
}

void PcMonitorPageModel::announceChanges(const QVector<Item> &before, int rows)
{
    // Two empty cells count as equal, and a cell that gained or lost its machine counts as
    // different. The records are compared by state and name because these are what the cell shows.
    const auto same = [&](int number) {
        const bool hadItem = number < before.size();
        const bool hasItem = number < m_items.size();
        if (!hadItem || !hasItem)
            return hadItem == hasItem;
        const Item &a = before.at(number);
        const Item &b = m_items.at(number);
        return a.announcedState == b.announcedState && a.record->MACHINE == b.record->MACHINE;
    };
    for (int row = 0; row < rows; ++row) {
        int first = -1;
        int last = -1;
        // Finds the outermost changed columns of the row. If columns 2 and 7 differ, one signal
        // covers 2 to 7, including the unchanged cells between them.
        for (int column = 0; column < m_columns; ++column) {
            if (same(row * m_columns + column))
                continue;
            if (first < 0)
                first = column;
            last = column;
        }
        if (first >= 0)
            emit dataChanged(index(row, first), index(row, last));
    }
}

void PcMonitorPageModel::setColumns(int columns)
{
    if (columns <= 0 || columns == m_columns)
        return;
    // A new column count moves machines to other rows, so no row insertion or removal could
    // describe the change. The reset invalidates the persistent indexes held on this model.
    beginResetModel();
    m_columns = columns;
    endResetModel();
    emit refreshSelect();
}

void PcMonitorPageModel::refreshAll()
{
    const int rows = rowCount();
    // With no rows there is no valid corner index to announce; refreshSelect is still emitted.
    if (rows > 0)
        emit dataChanged(index(0, 0), index(rows - 1, m_columns - 1));
    emit refreshSelect();
}

QSharedPointer<const ClientRecord> PcMonitorPageModel::itemAt(const QModelIndex &index) const
{
    const int number = itemNumber(index);
    return number < 0 ? QSharedPointer<const ClientRecord>() : m_items.at(number).record;
}

int PcMonitorPageModel::stateAt(const QModelIndex &index) const
{
    const int number = itemNumber(index);
    return number < 0 ? -1 : m_stateOf(*m_items.at(number).record);
}

void PcMonitorPageModel::tally(Counts &counts, int state)
{
    switch (state) {
    case ClientOnline:
        ++counts.online;
        break;
    case ClientOffline:
        ++counts.offline;
        break;
    case ClientOffline48h:
        ++counts.longOffline;
        break;
    // Other states are left out of the three counters, so their sum can be lower than
    // machineCount.
    default:
        break;
    }
}

PcMonitorPageModel::Counts PcMonitorPageModel::counts() const
{
    Counts counts;
    for (const Item &item : m_items)
        tally(counts, m_stateOf(*item.record));
    return counts;
}

QString PcMonitorPageModel::tipText(const QModelIndex &index) const
{
    return stateAt(index) == ClientOffline48h ? kLongOfflineTip : QString();
}
