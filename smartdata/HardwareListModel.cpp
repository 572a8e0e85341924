#include "HardwareListModel.h"

#include "widgets/CellMarkup.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QSet>
#include <QTableView>
#include <QTextDocument>

#include <algorithm>

namespace {

constexpr int kCentred = Qt::AlignHCenter;
// Room the painter keeps beside a cut text.
constexpr int kCellPadding = 10;

bool sameRecord(const HardwareRecord &a, const HardwareRecord &b)
{
    return a.MACHINE == b.MACHINE && a.os == b.os && a.osbit == b.osbit && a.netspeed == b.netspeed &&
           a.cpu == b.cpu && a.mainboard == b.mainboard && a.memory == b.memory && a.disk == b.disk &&
           a.video == b.video && a.netcard == b.netcard && a.camera == b.camera && a.updatetime == b.updatetime &&
           a.changed == b.changed && a.changecpu == b.changecpu && a.changemainboard == b.changemainboard &&
           a.changememory == b.changememory && a.changedisk == b.changedisk && a.changevideo == b.changevideo &&
           a.changenetcard == b.changenetcard && a.changecamera == b.changecamera && a.modifytime == b.modifytime;
}

} // namespace

const ColumnMap &HardwareListModel::columnMap()
{
    static const ColumnMap columns{
        {Machine, {QStringLiteral("机器名"), kCentred, true, 80}},
        {Mainboard, {QStringLiteral("主板"), kCentred, true, 300}},
        {Cpu, {QStringLiteral("CPU"), kCentred, true, 300}},
        {Video, {QStringLiteral("显卡"), kCentred, true, 300}},
        {Memory, {QStringLiteral("内存"), kCentred, true, 60}},
        {Rank, {QStringLiteral("排名"), kCentred, true, 60}},
    };
    return columns;
}

QString HardwareListModel::shownValue(const HardwareRecord &r, int column)
{
    const auto shown = [](const QString &changed, const QString &current) {
        return !changed.isEmpty() && changed != current ? changed : current;
    };
    switch (column) {
    case Machine:
        return r.MACHINE;
    case Mainboard:
        return shown(r.changemainboard, r.mainboard);
    case Cpu:
        return shown(r.changecpu, r.cpu);
    case Video:
        return shown(r.changevideo, r.video);
    case Memory:
        return shown(r.changememory, r.memory);
    }
    return QString();
}

HardwareListModel::HardwareListModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

void HardwareListModel::setView(QTableView *view)
{
    m_view = view;
}

void HardwareListModel::setRecords(const HardwareMap &records, const QVector<QString> &machines)
{
    QVector<Row> fresh;
    fresh.reserve(machines.size());
    QSet<QString> keys;
    for (const QString &machine : machines) {
        const auto found = records.constFind(machine);
        if (found == records.constEnd() || keys.contains(machine))
            continue;
        keys.insert(machine);
        fresh.append(std::make_shared<HardwareRecord>(*found));
    }
    if (m_sorted)
        sortRows(fresh);

    // Machines that left the list go first, bottom up in runs.
    for (int row = m_rows.size() - 1; row >= 0;) {
        if (keys.contains(m_rows[row]->MACHINE)) {
            --row;
            continue;
        }
        int first = row;
        while (first > 0 && !keys.contains(m_rows[first - 1]->MACHINE))
            --first;
        beginRemoveRows(QModelIndex(), first, row);
        m_rows.remove(first, row - first + 1);
        endRemoveRows();
        row = first - 1;
    }

    // The machines that stay, in their new order.
    QSet<QString> staying;
    for (const Row &row : qAsConst(m_rows))
        staying.insert(row->MACHINE);
    QVector<Row> stayingOrdered;
    for (const Row &row : qAsConst(fresh)) {
        if (staying.contains(row->MACHINE))
            stayingOrdered.append(row);
    }
    QVector<Row> oldOrder = m_rows;
    bool moved = false;
    for (int i = 0; i < stayingOrdered.size() && !moved; ++i)
        moved = stayingOrdered[i]->MACHINE != oldOrder[i]->MACHINE;
    if (moved) {
        // Old contents in the new order: the changes are announced below.
        QMap<QString, Row> byName;
        for (const Row &row : qAsConst(oldOrder))
            byName.insert(row->MACHINE, row);
        QVector<Row> ordered;
        for (const Row &row : qAsConst(stayingOrdered))
            ordered.append(byName.value(row->MACHINE));
        reorder(ordered);
    }

    // New machines at their places, in runs; changed rows announced in runs.
    for (int i = 0; i < fresh.size();) {
        if (i < m_rows.size() && m_rows[i]->MACHINE == fresh[i]->MACHINE) {
            ++i;
            continue;
        }
        int last = i;
        while (last + 1 < fresh.size() && !staying.contains(fresh[last + 1]->MACHINE))
            ++last;
        beginInsertRows(QModelIndex(), i, last);
        for (int j = i; j <= last; ++j)
            m_rows.insert(j, fresh[j]);
        endInsertRows();
        i = last + 1;
    }
    for (int i = 0; i < m_rows.size();) {
        if (m_rows[i] == fresh[i] || sameRecord(*m_rows[i], *fresh[i])) {
            m_rows[i] = fresh[i];
            ++i;
            continue;
        }
        int last = i;
        while (last + 1 < m_rows.size() && m_rows[last + 1] != fresh[last + 1] &&
               !sameRecord(*m_rows[last + 1], *fresh[last + 1]))
            ++last;
        for (int j = i; j <= last; ++j)
            m_rows[j] = fresh[j];
        emit dataChanged(index(i, 0), index(last, ColumnCount - 1));
        i = last + 1;
    }
    rebuildRowMap();
    emit refreshSelect();
}

void HardwareListModel::sortRows(QVector<Row> &rows) const
{
    const int column = m_sortColumn;
    if (column < Machine || column > Memory)
        return;
    const bool ascending = m_sortOrder == Qt::AscendingOrder;
    std::stable_sort(rows.begin(), rows.end(), [column, ascending](const Row &a, const Row &b) {
        const QString va = shownValue(*a, column);
        const QString vb = shownValue(*b, column);
        return ascending ? va < vb : vb < va;
    });
}

void HardwareListModel::reorder(const QVector<Row> &ordered)
{
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    QMap<QString, int> newRow;
    for (int i = 0; i < ordered.size(); ++i)
        newRow.insert(ordered[i]->MACHINE, i);
    const QModelIndexList persistent = persistentIndexList();
    QModelIndexList moved;
    for (const QModelIndex &old : persistent) {
        const int row = old.row() < m_rows.size() ? newRow.value(m_rows[old.row()]->MACHINE, -1) : -1;
        moved.append(row < 0 ? QModelIndex() : index(row, old.column()));
    }
    m_rows = ordered;
    changePersistentIndexList(persistent, moved);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void HardwareListModel::rebuildRowMap()
{
    m_rowMap.clear();
    for (int i = 0; i < m_rows.size(); ++i)
        m_rowMap.insert(m_rows[i]->MACHINE, i);
}

std::shared_ptr<HardwareRecord> HardwareListModel::recordAt(const QModelIndex &index) const
{
    if (!index.isValid())
        return nullptr;
    if (index.row() < 0 || index.row() >= m_rows.size() || index.column() < 0 || index.column() >= ColumnCount)
        return std::make_shared<HardwareRecord>();
    return m_rows[index.row()];
}

int HardwareListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows.size();
}

int HardwareListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(columnMap().size());
}

QString HardwareListModel::elided(const QString &text, int column) const
{
    if (!m_view)
        return text;
    const int width = m_view->columnWidth(column) - kCellPadding;
    return QFontMetrics(m_view->font()).elidedText(text, Qt::ElideRight, qMax(width, 0));
}

QVariant HardwareListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_rows.size() || index.column() < 0 ||
        index.column() >= ColumnCount)
        return QVariant();
    const HardwareRecord &record = *m_rows[index.row()];
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        if (column == Mainboard || column == Cpu || column == Video)
            return elided(shownValue(record, column), column);
        return shownValue(record, column);
    case Qt::ToolTipRole:
        // Client machines report these texts: never rich text.
        if (column == Mainboard || column == Cpu || column == Video)
            return Qt::convertFromPlainText(shownValue(record, column), Qt::WhiteSpaceNormal);
        return QString();
    case Qt::TextAlignmentRole:
        return columns::alignment(columnMap(), column);
    case Qt::UserRole:
        return record.MACHINE;
    case RawValueRole:
        return shownValue(record, column);
    case cellmarkup::PlainTextRole:
        return column != Rank;
    }
    return QVariant();
}

QVariant HardwareListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical) {
        if (role == Qt::TextAlignmentRole && section >= 0 && section < m_rows.size())
            return int(Qt::AlignLeft | Qt::AlignVCenter);
        return QVariant();
    }
    return columns::headerData(columnMap(), section, orientation, role);
}

Qt::ItemFlags HardwareListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

void HardwareListModel::sort(int column, Qt::SortOrder order)
{
    if (m_rows.isEmpty())
        return;
    m_sorted = true;
    m_sortColumn = column;
    m_sortOrder = order;
    QVector<Row> ordered = m_rows;
    sortRows(ordered);
    bool moved = false;
    for (int i = 0; i < ordered.size() && !moved; ++i)
        moved = ordered[i] != m_rows[i];
    if (moved)
        reorder(ordered);
    rebuildRowMap();
    emit refreshSelect();
}
