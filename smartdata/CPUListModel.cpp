/*
 * Gives the ranking table its three CPU columns; the map is built on the first call and shared
 * afterwards.
 */
#include "CPUListModel.h"

const ColumnMap &CPUListModel::columnMap()
{
    static const ColumnMap columns{
        {RankColumn, {QString(), Qt::AlignCenter, true, 750}},
        {NameColumn, {QStringLiteral("CPU名称"), Qt::AlignLeft, true, 200}},
        {MarkColumn, {QString(), Qt::AlignCenter, true, 80}},
    };
    return columns;
}

CPUListModel::CPUListModel(QObject *parent)
    : RankListModel(columnMap(), parent)
{
}
