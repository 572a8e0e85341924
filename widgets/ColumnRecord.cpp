/*
 * Looks up a column's record to answer a table model's questions about header text and alignment.
 */
#include "ColumnRecord.h"

namespace columns {

int alignment(const ColumnMap &map, int column)
{
    const auto it = map.find(column);
    const int horizontal = it == map.end() ? int(Qt::AlignLeft) : it->second.alignment;
    // The vertical flag is added here, so records hold only the horizontal part: AlignRight
    // becomes AlignRight | AlignVCenter.
    return horizontal | Qt::AlignVCenter;
}

QVariant headerData(const ColumnMap &map, int section, Qt::Orientation orientation, int role)
{
    const auto it = map.find(section);
    if (it == map.end())
        return QVariant();
    if (role == Qt::DisplayRole)
        return orientation == Qt::Horizontal ? QVariant(it->second.title) : QVariant();
    if (role == Qt::TextAlignmentRole)
        return alignment(map, section);
    return QVariant();
}

} // namespace columns
