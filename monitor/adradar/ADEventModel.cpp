/*
 * A table model that takes its headers from g_adEventColumns, gives an empty value for each cell
 * and sorts only when it has rows.
 */
#include "ADEventModel.h"

#include "AdRadarTables.h"

ADEventModel::ADEventModel(QObject *parent)
    : RecordTableModel<AdLogRow, QString>(g_adEventColumns, parent)
{
}

void ADEventModel::sort(int column, Qt::SortOrder order)
{
    if (rowCount() == 0)
        return;
    RecordTableModel<AdLogRow, QString>::sort(column, order);
    emit refreshSelect();
}

QVariant ADEventModel::recordData(const AdLogRow &, int, int) const
{
    return QVariant();
}
