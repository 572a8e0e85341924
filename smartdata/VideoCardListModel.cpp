/*
 * Hands the RankListModel base the columns of the graphics-card ranking, kept in one static map
 * that all instances share.
 */
#include "VideoCardListModel.h"

const ColumnMap &VideoCardListModel::columnMap()
{
    static const ColumnMap columns{
        {RankColumn, {QString(), Qt::AlignCenter, true, 650}},
        {NameColumn, {QStringLiteral("显卡名称"), Qt::AlignLeft, true, 200}},
        {MarkColumn, {QString(), Qt::AlignCenter, true, 80}},
    };
    return columns;
}

VideoCardListModel::VideoCardListModel(QObject *parent)
    : RankListModel(columnMap(), parent)
{
}
