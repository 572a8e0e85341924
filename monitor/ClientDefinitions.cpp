/*
 * Fills the constant tables behind the client settings and looks up the name of an ad type. The
 * option tables are keyed by position from 0, and each entry pairs the shown text with the stored
 * value; the two numbers need not agree, so a position must not be stored in place of a value. The
 * tables are namespace-scope objects built at start-up, and the order against other source files
 * is not fixed, so another file's static initialiser must not read them. After that they are only
 * read, and adTypeName does so without adding entries.
 */
#include "ClientDefinitions.h"

namespace {

// The sum of Qt::AlignHCenter (4) and Qt::AlignVCenter (128).
constexpr int kCentre = 132; // Qt::AlignCenter
// The values of Qt::AlignLeft and Qt::AlignRight, here without a vertical flag.
constexpr int kLeft = 1;
constexpr int kRight = 2;

// Sets the fields by name, so the table below does not depend on the order of members in
// ColumnRecord.
ColumnRecord column(const QString &title, int alignment, bool flag, int width)
{
    ColumnRecord record;
    record.title = title;
    record.alignment = alignment;
    record.flag = flag;
    record.width = width;
    return record;
}

} // namespace

const QString g_allClientNode = QStringLiteral("all_client_node");
const QString g_allFirstSvrNode = QStringLiteral("all_first_svr_node");
const QString g_allStartImageNode = QStringLiteral("all_start_image_node");
const QString g_allStartSvrNode = QStringLiteral("all_start_svr_node");

// The key is the column number, running from 0 to 36 without a gap. Only column 0 is centred;
// sizes, speeds and totals are aligned right. A new column in the middle would shift the numbers
// of those after it, and with them whatever refers to a column by number.
const ColumnMap g_clientColumns = {
    {0, column(QStringLiteral("名称"), kCentre, true, 100)},
    {1, column(QStringLiteral("分组"), kLeft, true, 100)},
    {2, column(QStringLiteral("状态"), kLeft, true, 60)},
    {3, column(QStringLiteral("IP地址"), kLeft, true, 100)},
    {4, column(QStringLiteral("MAC地址"), kLeft, true, 130)},
    {5, column(QStringLiteral("当前启动方式"), kLeft, true, 80)},
    {6, column(QStringLiteral("启动方式"), kLeft, false, 80)},
    {7, column(QStringLiteral("无盘引导方式"), kLeft, false, 100)},
    {8, column(QStringLiteral("当前镜像"), kLeft, true, 130)},
    {9, column(QStringLiteral("可选镜像"), kLeft, false, 150)},
    {10, column(QStringLiteral("当前镜像服务器"), kLeft, false, 100)},
    {11, column(QStringLiteral("镜像服务器"), kLeft, false, 150)},
    {12, column(QStringLiteral("当前游戏服务器"), kLeft, false, 100)},
    {13, column(QStringLiteral("游戏服务器"), kLeft, false, 150)},
    {14, column(QStringLiteral("回写盘"), kLeft, false, 60)},
    {15, column(QStringLiteral("网关"), kLeft, false, 100)},
    {16, column(QStringLiteral("DNS1/DNS2"), kLeft, false, 150)},
    {17, column(QStringLiteral("内存缓存"), kRight, false, 60)},
    {18, column(QStringLiteral("内存大小"), kRight, false, 60)},
    {19, column(QStringLiteral("主板型号"), kLeft, false, 60)},
    {20, column(QStringLiteral("显示器分辨率"), kLeft, false, 100)},
    {21, column(QStringLiteral("网卡速率"), kLeft, true, 70)},
    {22, column(QStringLiteral("客户端版本"), kLeft, false, 80)},
    {23, column(QStringLiteral("镜像盘读速度"), kRight, false, 100)},
    {24, column(QStringLiteral("镜像盘读总量"), kRight, false, 100)},
    {25, column(QStringLiteral("镜像盘读峰值"), kRight, false, 100)},
    {26, column(QStringLiteral("镜像盘写速度"), kRight, false, 100)},
    {27, column(QStringLiteral("镜像盘写总量"), kRight, false, 100)},
    {28, column(QStringLiteral("镜像盘写峰值"), kRight, false, 100)},
    {29, column(QStringLiteral("游戏盘读速度"), kRight, false, 100)},
    {30, column(QStringLiteral("游戏盘读总量"), kRight, false, 100)},
    {31, column(QStringLiteral("游戏盘读峰值"), kRight, false, 100)},
    {32, column(QStringLiteral("游戏盘写速度"), kRight, false, 100)},
    {33, column(QStringLiteral("游戏盘写总量"), kRight, false, 100)},
    {34, column(QStringLiteral("游戏盘写峰值"), kRight, false, 100)},
    {35, column(QStringLiteral("在线时长"), kLeft, true, 80)},
    {36, column(QStringLiteral("下线时间"), kLeft, false, 130)},
};

// Position and value cross over at the top: position 0 stores 1 and position 1 stores 0. From
// position 3 on, the value is the number of megabytes in the text. To find the entry for a stored
// value, search the values, not the keys. The u suffix makes each QVariant hold an unsigned int,
// which keeps the type uniform.
const OptionTable g_cacheSizeOptions = {
    {0, {QStringLiteral("自动"), 1u}},
    {1, {QStringLiteral("禁用"), 0u}},
    {2, {QStringLiteral("本地硬盘"), 2u}},
    {3, {QStringLiteral("64MB"), 64u}},
    {4, {QStringLiteral("128MB"), 128u}},
    {5, {QStringLiteral("256MB"), 256u}},
    {6, {QStringLiteral("384MB"), 384u}},
    {7, {QStringLiteral("512MB"), 512u}},
    {8, {QStringLiteral("768MB"), 768u}},
    {9, {QStringLiteral("1024MB"), 1024u}},
    {10, {QStringLiteral("1536MB"), 1536u}},
    {11, {QStringLiteral("2048MB"), 2048u}},
    {12, {QStringLiteral("3072MB"), 3072u}},
    {13, {QStringLiteral("4096MB"), 4096u}},
    {14, {QStringLiteral("5120MB"), 5120u}},
    {15, {QStringLiteral("6144MB"), 6144u}},
    {16, {QStringLiteral("7268MB"), 7268u}}, // so in the product, not 7168
    {17, {QStringLiteral("8192MB"), 8192u}},
};

// Here position 1 means true; in g_enableDisableOptions position 0 does. Take the stored bool,
// never the position.
const OptionTable g_defaultDisableOptions = {
    {0, {QStringLiteral("默认"), false}},
    {1, {QStringLiteral("禁用"), true}},
};

const OptionTable g_subnetMaskOptions = {
    {0, {QStringLiteral("255.255.255.0(254台)"), 16777215u}},
    {1, {QStringLiteral("255.255.254.0(510台)"), 16711679u}},
    {2, {QStringLiteral("255.255.252.0(1022台)"), 16580607u}},
    {3, {QStringLiteral("255.255.248.0(2046台)"), 16318463u}},
    {4, {QStringLiteral("255.255.240.0(4094台)"), 15794175u}},
    {5, {QStringLiteral("255.255.224.0(8190台)"), 14745599u}},
    {6, {QStringLiteral("255.255.192.0(16382台)"), 12648447u}},
    {7, {QStringLiteral("255.255.128.0(32776台)"), 8454143u}}, // so in the product, not 32766
    {8, {QStringLiteral("255.255.0.0(65534台)"), 65535u}},
};

// Version and architecture form one key that must match exactly: "6.1_x64" and "6.1_x86" are
// separate entries, and "10.0_x86" has none.
const QMap<QString, QString> g_osNames = {
    {QStringLiteral("6.1_x64"), QStringLiteral("Win7_64")},
    {QStringLiteral("10.0_x64"), QStringLiteral("Win10_64")},
    {QStringLiteral("5.1_x86"), QStringLiteral("WinXP_32")},
    {QStringLiteral("6.1_x86"), QStringLiteral("Win7_32")},
};

// Keyed from 1, unlike the option tables, which count from 0.
const std::map<int, SsdInitCommand> g_ssdInitCommands = {
    {1, {QStringLiteral("ssd_initAllDisk"), QStringLiteral("初始化整个磁盘")}},
    {2, {QStringLiteral("ssd_initImageDisk"), QStringLiteral("初始化镜像盘")}},
    {3, {QStringLiteral("ssd_initGameDisk"), QStringLiteral("初始化游戏盘")}},
    {4, {QStringLiteral("ssd_cancelSddProtect"), QStringLiteral("取消SSD保护")}},
};

// The one option table with int values; position and value are equal here.
const OptionTable g_bootModeOptions = {
    {0, {QStringLiteral("无盘启动"), 0}},
    {1, {QStringLiteral("禁止启动"), 1}},
    {2, {QStringLiteral("SSD启动"), 2}},
};

const OptionTable g_enableDisableOptions = {
    {0, {QStringLiteral("启用"), true}},
    {1, {QStringLiteral("禁用"), false}},
};

// The keys are the type codes themselves, not positions, and start at 5.
const std::map<quint32, QString> g_adTypeNames = {
    {5, QStringLiteral("进程类型")},      {6, QStringLiteral("模块类型")},   {7, QStringLiteral("网络类型")},
    {8, QStringLiteral("文件类型")},      {9, QStringLiteral("注册表类型")}, {10, QStringLiteral("窗口类型")},
    {11, QStringLiteral("进程保护类型")}, {12, QStringLiteral("域名类型")},  {13, QStringLiteral("注入类型")},
    {14, QStringLiteral("驱动类型")},
};

// Uses find because the table is const and a missing code must not add an entry. Type 7 gives
// "网络类型", type 4 an empty string.
QString adTypeName(quint32 type)
{
    const auto it = g_adTypeNames.find(type);
    return it == g_adTypeNames.end() ? QString() : it->second;
}
