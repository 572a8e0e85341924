/*
 * Holds one constant row per settings key, with its section, spelling and default, and hands out
 * single rows or the whole table. The look-up uses the enum value as the array index, so enum and
 * table must keep the same order. The rows are compile-time constants, so other static
 * initialisers and any thread may read them.
 */
#include "ConfigKeys.h"

#include <QtGlobal>

#include <cstddef>

namespace {

// QLatin1String(const char *) counts with strlen, which only GCC folds at compile
// time; the array's own size is a constant for every compiler.
template <std::size_t N>
constexpr QLatin1String latin1(const char (&text)[N])
{
    // N counts the terminating zero: "config" has N = 7 and length 6.
    return QLatin1String(text, int(N - 1));
}

constexpr QLatin1String kNoText = latin1("");

// The web service hosts are site specific; loopback keeps the page quiet until
// an operator sets web_server and rank_server.
constexpr QLatin1String kDefaultWebServer = latin1("127.0.0.1");

// Rows must stand in the order of ConfigKey, since the look-up does not compare id. Spellings such
// as "conectionnum" are the ones used in the file: after a change here, stored values would no
// longer be found and the default would apply.
constexpr ConfigKeyInfo kTable[] = {
    {ConfigKey::ServerIp, latin1("config"), latin1("serverip"), false, 0, latin1("127.0.0.1")},
    {ConfigKey::Password, latin1("config"), latin1("password"), false, 0, kNoText},
    {ConfigKey::EnableRememberPwd, latin1("config"), latin1("enable_remember_pwd"), true, 0, kNoText},
    {ConfigKey::EnableAutoLogin, latin1("config"), latin1("enable_autologin"), true, 0, kNoText},
    {ConfigKey::WebServer, latin1("config"), latin1("web_server"), false, 0, kDefaultWebServer},
    {ConfigKey::ConnectionNum, latin1("vconsole"), latin1("conectionnum"), true, 1, kNoText},
    {ConfigKey::VServiceExternPort, latin1("vservice"), latin1("externtport"), true, 8000, kNoText},
    {ConfigKey::VServiceDbPort, latin1("vservice"), latin1("dbtport"), true, 8001, kNoText},
    {ConfigKey::VGameMgrExternPort, latin1("vgamemgr"), latin1("externtport"), true, 7000, kNoText},
    {ConfigKey::VGameMgrDbPort, latin1("vgamemgr"), latin1("dbtport"), true, 7001, kNoText},
    {ConfigKey::VDisklessExternPort, latin1("vdiskless"), latin1("externtport"), true, 6000, kNoText},
    {ConfigKey::VDisklessDbPort, latin1("vdiskless"), latin1("dbtport"), true, 6001, kNoText},
    {ConfigKey::VSafeCenterExternPort, latin1("vsafecenter"), latin1("externtport"), true, 9400, kNoText},
    {ConfigKey::VSafeCenterDbPort, latin1("vsafecenter"), latin1("dbtport"), true, 9401, kNoText},
    {ConfigKey::ImageStartPort, latin1("vdiskless"), latin1("imagestarttport"), true, 6060, kNoText},
    {ConfigKey::RankServer, latin1("config"), latin1("rank_server"), false, 0, kDefaultWebServer},
};

// Catches a missing or an extra row, but not two rows that are swapped.
static_assert(sizeof(kTable) / sizeof(kTable[0]) == static_cast<size_t>(ConfigKey::Count),
              "one row per ConfigKey");

} // namespace

const ConfigKeyInfo &configKeyInfo(ConfigKey key)
{
    // Release builds usually compile Q_ASSERT out, so callers must never pass Count: it would
    // index one past the last row.
    Q_ASSERT(key >= ConfigKey::ServerIp && key < ConfigKey::Count);
    return kTable[static_cast<int>(key)];
}

const ConfigKeyInfo *configKeyTable()
{
    return kTable;
}
