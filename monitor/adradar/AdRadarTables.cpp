/*
 * Builds the column maps that hold the title, alignment and width of each ad table column, keyed
 * by position from 0.
 */
#include "AdRadarTables.h"

namespace {

ColumnRecord column(const QString &title, int alignment, int width)
{
    ColumnRecord record;
    record.title = title;
    record.alignment = alignment;
    record.flag = true;
    record.width = width;
    return record;
}

// Qt alignment flags as plain numbers: 128 for the vertical centre plus 4 for the horizontal.
constexpr int kCentre = 132; // both ways
constexpr int kHCentre = 4;

} // namespace

// The keys follow ADDesktopModel::Column, so the enum and this map must change together.
const ColumnMap g_adDesktopColumns = {
    {0, column(QStringLiteral("触发机器"), kCentre, 180)},
    {1, column(QStringLiteral("触发时间"), kCentre, 180)},
    {2, column(QStringLiteral("疑似类型"), kCentre, 180)},
    {3, column(QStringLiteral("标题名称"), kCentre, 180)},
    {4, column(QStringLiteral("进程信息"), kHCentre, 200)},
};

const ColumnMap g_adEventColumns = {
    {0, column(QStringLiteral("触发时间"), kCentre, 300)},
    {1, column(QStringLiteral("触发事件"), kCentre, 550)},
    {2, column(QStringLiteral("进程信息"), kCentre, 200)},
};
