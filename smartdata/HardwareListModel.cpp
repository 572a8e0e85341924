/*
 * Turns the loaded hardware records into table rows and supplies each cell's text, tooltip and raw
 * value. setRecords copies the listed machines' records into rows and hands them to the base
 * model; keyOf then names a row by its machine and recordData fills its cells through shownValue.
 * New records and sorting both end in refreshSelect, because either can move a machine to another
 * row number.
 */
#include "HardwareListModel.h"

#include "widgets/CellMarkup.h"

#include <QFontMetrics>
#include <QTableView>
#include <QTextDocument>

namespace {

constexpr int kCentred = Qt::AlignHCenter;
// Room the painter keeps beside a cut text.
constexpr int kCellPadding = 10;

// setRecords makes new record objects on every reload, so rows have to be compared by content as
// well as by pointer. A record field left out of this list would not count as a change of the row.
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

bool HardwareRow::operator==(const HardwareRow &other) const
{
    // With a null on either side, the rows are equal only when both are null; the comparison below
    // dereferences both.
    if (!record || !other.record)
        return record == other.record;
    return record == other.record || sameRecord(*record, *other.record);
}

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
    // For a recorded "8 GB", a reported "16 GB" is shown in its place, while an empty report
    // leaves "8 GB".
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
    // The rank column ends here and so has no text.
    return QString();
}

HardwareListModel::HardwareListModel(QObject *parent)
    : RecordTableModel(columnMap(), parent)
{
}

void HardwareListModel::setView(QTableView *view)
{
    m_view = view;
}

void HardwareListModel::setRecords(const HardwareMap &records, const QVector<QString> &machines)
{
    QVector<HardwareRow> rows;
    rows.reserve(machines.size());
    for (const QString &machine : machines) {
        // A machine without a record gets no row, so row numbers can differ from positions in
        // machines.
        const auto found = records.constFind(machine);
        if (found != records.constEnd())
            rows.append(HardwareRow{std::make_shared<const HardwareRecord>(*found)});
    }
    RecordTableModel::setRecords(std::move(rows));
    // Emitted once the base holds the new rows, so that a listener calling rowMap gets the new row
    // numbers.
    emit refreshSelect();
}

std::shared_ptr<const HardwareRecord> HardwareListModel::recordAt(const QModelIndex &index) const
{
    if (!index.isValid())
        return nullptr;
    if (index.row() < 0 || index.row() >= rowCount() || index.column() < 0 || index.column() >= ColumnCount)
        return std::make_shared<const HardwareRecord>();
    return record(index.row()).record;
}

QMap<QString, int> HardwareListModel::rowMap() const
{
    QMap<QString, int> rows;
    // Every row needs a record here, which setRecords provides; of two rows with the same machine
    // name the later one would win.
    for (int row = 0; row < rowCount(); ++row)
        rows.insert(record(row).record->MACHINE, row);
    return rows;
}

QString HardwareListModel::keyOf(const HardwareRow &row) const
{
    return row.record ? row.record->MACHINE : QString();
}

QString HardwareListModel::elided(const QString &text, int column) const
{
    // The guarded pointer turns null when the view is destroyed, and texts then come back whole.
    if (!m_view)
        return text;
    // A column 300 wide leaves 290 for the text; one narrower than the padding is taken as 0
    // below.
    const int width = m_view->columnWidth(column) - kCellPadding;
    return QFontMetrics(m_view->font()).elidedText(text, Qt::ElideRight, qMax(width, 0));
}

QVariant HardwareListModel::recordData(const HardwareRow &row, int column, int role) const
{
    if (!row.record)
        return QVariant();
    const HardwareRecord &record = *row.record;
    const bool cut = column == Mainboard || column == Cpu || column == Video;
    switch (role) {
    case Qt::DisplayRole:
        return cut ? elided(shownValue(record, column), column) : shownValue(record, column);
    case Qt::ToolTipRole:
        // Client machines report these texts: never rich text.
        return cut ? Qt::convertFromPlainText(shownValue(record, column), Qt::WhiteSpaceNormal) : QString();
    case Qt::UserRole:
        return record.MACHINE;
    // Gives the text uncut, so that its value does not depend on the column's width as the
    // displayed one does.
    case RawValueRole:
        // The button column sorts nothing.
        return column == Rank ? QVariant() : QVariant(shownValue(record, column));
    case cellmarkup::PlainTextRole:
        return column != Rank;
    }
    return QVariant();
}

Qt::ItemFlags HardwareListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

void HardwareListModel::sort(int column, Qt::SortOrder order)
{
    if (rowCount() == 0)
        return;
    RecordTableModel::sort(column, order);
    emit refreshSelect();
}
