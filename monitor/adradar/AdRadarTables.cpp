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

constexpr int kCentre = 132; // both ways
constexpr int kHCentre = 4;

} // namespace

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

const std::map<quint32, QString> g_adTypeNames = {
    {5, QStringLiteral("进程类型")},    {6, QStringLiteral("模块类型")},   {7, QStringLiteral("网络类型")},
    {8, QStringLiteral("文件类型")},    {9, QStringLiteral("注册表类型")}, {10, QStringLiteral("窗口类型")},
    {11, QStringLiteral("进程保护类型")}, {12, QStringLiteral("域名类型")}, {13, QStringLiteral("注入类型")},
    {14, QStringLiteral("驱动类型")},
};

QString adTypeName(quint32 type)
{
    const auto it = g_adTypeNames.find(type);
    return it == g_adTypeNames.end() ? QString() : it->second;
}
