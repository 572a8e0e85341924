#pragma once

#include <QString>
#include <QVariant>
#include <Qt>

#include <map>

// One column of a list table.
struct ColumnRecord
{
    QString title;      // header text
    int alignment = Qt::AlignLeft; // a Qt::Alignment, horizontal part
    bool flag = true;   // kept for the tables' layout; nothing reads it
    int width = 0;      // initial width in pixels
};

// Column number (0, 1, 2, ... without gaps) to its record. One constant map
// per list table: its model takes the column count, header texts and
// alignments from it, VnAbstractTableView::setColumnWidths the widths.
using ColumnMap = std::map<int, ColumnRecord>;

namespace columns {

// The column's alignment with Qt::AlignVCenter, as the delegates read it
// from Qt::TextAlignmentRole; Qt::AlignLeft | Qt::AlignVCenter for a column
// the map lacks.
int alignment(const ColumnMap &map, int column);

// What a model's headerData answers for a listed section: the title for
// Qt::DisplayRole of a horizontal one, the alignment for Qt::TextAlignmentRole
// in either orientation, nothing else.
QVariant headerData(const ColumnMap &map, int section, Qt::Orientation orientation, int role);

} // namespace columns
