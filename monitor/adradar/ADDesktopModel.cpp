/*
 * Turns log records into table rows and supplies the text and raw value of their cells. setRecords
 * numbers the records, gives them to the base model and then emits refreshSelect, as sort does,
 * because both can move rows under a selection that the page holds as copies.
 */
#include "ADDesktopModel.h"

#include "AdRadarTables.h"

#include "connection/CommonUtil.h"
#include "widgets/CellMarkup.h"

#include <QHash>

// Numbers records with equal keys so that they can be told apart: keys A, B, A get the occurrences
// 0, 0, 1.
QVector<AdLogRow> adLogRows(const QVector<AdRadarLogRecord> &records)
{
    QVector<AdLogRow> rows;
    rows.reserve(records.size());
    QHash<QString, int> seen;
    for (const AdRadarLogRecord &record : records) {
        AdLogRow row;
        row.record = record;
        // operator[] starts a new key at 0. The reference is used up before the next insertion,
        // which could invalidate it.
        int &twins = seen[row.key()];
        row.occurrence = twins++;
        rows.append(row);
    }
    return rows;
}

ADDesktopModel::ADDesktopModel(QObject *parent)
    : RecordTableModel<AdLogRow, QString>(g_adDesktopColumns, parent)
{
}

void ADDesktopModel::setRecords(const QVector<AdRadarLogRecord> &records)
{
    RecordTableModel<AdLogRow, QString>::setRecords(adLogRows(records));
    emit refreshSelect();
}

Qt::ItemFlags ADDesktopModel::flags(const QModelIndex &index) const
{
    if (!index.isValid() || index.row() < 0 || index.column() < 0)
        return Qt::NoItemFlags;
    // These flags replace those of the base model rather than adding to them.
    if (index.column() == Machine)
        return Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled;
    return RecordTableModel<AdLogRow, QString>::flags(index);
}

void ADDesktopModel::sort(int column, Qt::SortOrder order)
{
    // With no rows the request stops here, and neither the base model nor the page hears of it.
    if (rowCount() == 0)
        return;
    RecordTableModel<AdLogRow, QString>::sort(column, order);
    emit refreshSelect();
}

QVariant ADDesktopModel::recordData(const AdLogRow &row, int column, int role) const
{
    const AdRadarLogRecord &r = row.record;
    switch (role) {
    case Qt::DisplayRole:
        switch (column) {
        case Machine:
            return r.pcname;
        case Time:
            return CommonUtil::formatTime(r.happentime);
        case Type:
            return adTypeName(r.type);
        case Title:
            return r.title;
        case Process:
            return r.processpath;
        default:
            return QVariant();
        }
    // Time and type come unformatted here: type 7 is shown as "网络类型" but returned as 7.
    case RawValueRole:
        switch (column) {
        case Machine:
            return r.pcname;
        case Time:
            return r.happentime;
        case Type:
            return r.type;
        case Title:
            return r.title;
        case Process:
            return r.processpath;
        default:
            return QVariant();
        }
    case Qt::UserRole:
        // The same for every column, so any cell of a row yields the record's index.
        return r.index;
    case cellmarkup::PlainTextRole:
        return true; // machine names, titles and paths come from the client machines
    default:
        return QVariant();
    }
}
