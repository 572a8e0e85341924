/*
 * Maps numeric codes to display words through two separate tables whose codes overlap: 2 is 已下载 as
 * a local state but 正在对比 as a task status.
 */
#include "StateNames.h"

const QMap<quint32, QString> &LocalStateNames()
{
    // Built on the first call, which C++11 makes thread-safe for a local static.
    static const QMap<quint32, QString> names = {
        {0, QStringLiteral("未下载")},
        {1, QStringLiteral("正在下载")},
        {2, QStringLiteral("已下载")},
    };
    return names;
}

const QMap<quint32, QString> &DownloadStateNames()
{
    // Keys must stay unsigned: the error and done codes exceed a signed 32-bit int. A code not
    // listed, such as 11, gives an empty string from value().
    static const QMap<quint32, QString> names = {
        {0, QStringLiteral("正在排队")},
        {1, QStringLiteral("下载索引")},
        {2, QStringLiteral("正在对比")},
        {3, QStringLiteral("正在下载")},
        {4, QStringLiteral("执行合并")},
        {5, QStringLiteral("执行清理")},
        {6, QStringLiteral("等待合并")},
        {7, QStringLiteral("暂停")},
        {8, QStringLiteral("等待对比")},
        {9, QStringLiteral("对比预处理")},
        {10, QStringLiteral("对比后处理")},
        {kDownloadStatusError, QStringLiteral("下载错误")},
        {kDownloadStatusDone, QStringLiteral("完成")},
    };
    return names;
}
