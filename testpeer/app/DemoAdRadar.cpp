/*
 * Fills the console's tAdRadarLog with made-up sightings of advertising programs in the demo cafe.
 * seedDemoAdRadar turns the fixed table kEntries into rows, adds one more whose path comes from
 * longPath, and inserts them all in a single call. Times are counted back from the caller's now,
 * so the log looks recent whenever it is seeded.
 */
#include "DemoAdRadar.h"

#include "testpeer/CafeTables.h"
#include "testpeer/TestPeer.h"

#include <QVariantList>
#include <QVector>

using testpeer::Service;

namespace {

struct AdEntry {
    int type;
    // One-based and printed as it stands, unlike the zero-based index DemoCafe::machineName takes.
    int machine; // PC number
    const char *title;
    const char *path;
    int hoursAgo;
};

const AdEntry kEntries[] = {
    {5, 7, "每日精选游戏推荐", "C:\\Program Files (x86)\\GameBox\\gamebox.exe", 1},
    {6, 12, "热点资讯", "C:\\Windows\\SysWOW64\\newsplug.dll", 2},
    {7, 23, "限时特惠弹窗", "C:\\Users\\Public\\AppData\\Roaming\\adnet\\adnet.exe", 3},
    {8, 31, "桌面图标推广", "C:\\Users\\Public\\Desktop\\超值游戏大全.lnk", 5},
    {9, 44, "浏览器首页锁定", "C:\\Program Files\\HomeLock\\hlsvc.exe", 7},
    {10, 52, "右下角消息弹窗", "D:\\Tools\\PopTips\\poptips.exe", 9},
    {11, 67, "后台守护进程", "C:\\Windows\\Temp\\svchost32.exe", 12},
    {12, 78, "推广域名跳转", "C:\\Program Files (x86)\\FastLink\\fastlink.exe", 15},
    {13, 86, "网页游戏注入", "C:\\Program Files\\WebHelper\\inject64.dll", 20},
    {14, 95, "广告过滤驱动", "C:\\Windows\\System32\\drivers\\adflt.sys", 26},
    {10, 101, "开机弹窗广告", "C:\\Program Files (x86)\\StartAd\\startad.exe", 30},
    {5, 118, "游戏加速器推广", "E:\\Games\\Accel\\accel_tray.exe", 41},
};

// A process buried in folders, 259 units long: the longest text a reply cell
// may carry.
QString longPath()
{
    // 34 units to start with; the loop adds folders of 7 units while 24 stay free for the file
    // name, and ends at 230.
    QString path = QStringLiteral("C:\\Users\\Public\\AppData\\Local\\Temp");
    const QString folder = QStringLiteral("\\推广组件缓存");
    while (path.size() + folder.size() + 24 <= 259)
        path += folder;
    // This makes 237; the digits then fill up to 255, which leaves exactly the 4 units of the
    // extension.
    path += QStringLiteral("\\setup_");
    const QString id = QStringLiteral("3f9a1c7e");
    while (path.size() < 259 - 4)
        path += id.at(path.size() % id.size());
    return path + QStringLiteral(".exe");
}

} // namespace

bool seedDemoAdRadar(testpeer::TestPeer &console, qint64 now, QString *error)
{
    QVector<QVariantList> rows;
    for (const AdEntry &e : kEntries) {
        // Machine 7 at one hour lies 3600 + 420 = 4020 seconds before now.
        const qint64 happened = now - 3600 * e.hoursAgo - 60 * e.machine;
        rows.append({e.type, QStringLiteral("PC%1").arg(e.machine, 3, 10, QLatin1Char('0')), QString::fromUtf8(e.title),
                     QString::fromUtf8(e.path), happened, happened + 15});
    }
    const qint64 happened = now - 3600 * 4;
    rows.append({8, QStringLiteral("PC026"), QStringLiteral("隐藏目录中的推广程序"), longPath(), happened, happened + 15});
    return testpeer::cafe::insertRows(console, int(Service::SecurityCentre), QStringLiteral("tAdRadarLog"),
                                      {"type", "pcname", "title", "processpath", "happentime", "inserttime"}, rows,
                                      error);
}
