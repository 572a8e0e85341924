#include "ConfigKeys.h"

#include <QtGlobal>

namespace {

constexpr QLatin1String kNoText("");

// The web service hosts are site specific; loopback keeps the page quiet until
// an operator sets web_server and rank_server.
constexpr QLatin1String kDefaultWebServer("127.0.0.1");

constexpr ConfigKeyInfo kTable[] = {
    {ConfigKey::ServerIp, QLatin1String("config"), QLatin1String("serverip"), false, 0, QLatin1String("127.0.0.1")},
    {ConfigKey::Password, QLatin1String("config"), QLatin1String("password"), false, 0, kNoText},
    {ConfigKey::EnableRememberPwd, QLatin1String("config"), QLatin1String("enable_remember_pwd"), true, 0, kNoText},
    {ConfigKey::EnableAutoLogin, QLatin1String("config"), QLatin1String("enable_autologin"), true, 0, kNoText},
    {ConfigKey::WebServer, QLatin1String("config"), QLatin1String("web_server"), false, 0, kDefaultWebServer},
    {ConfigKey::ConnectionNum, QLatin1String("vconsole"), QLatin1String("conectionnum"), true, 1, kNoText},
    {ConfigKey::VServiceExternPort, QLatin1String("vservice"), QLatin1String("externtport"), true, 8000, kNoText},
    {ConfigKey::VServiceDbPort, QLatin1String("vservice"), QLatin1String("dbtport"), true, 8001, kNoText},
    {ConfigKey::VGameMgrExternPort, QLatin1String("vgamemgr"), QLatin1String("externtport"), true, 7000, kNoText},
    {ConfigKey::VGameMgrDbPort, QLatin1String("vgamemgr"), QLatin1String("dbtport"), true, 7001, kNoText},
    {ConfigKey::VDisklessExternPort, QLatin1String("vdiskless"), QLatin1String("externtport"), true, 6000, kNoText},
    {ConfigKey::VDisklessDbPort, QLatin1String("vdiskless"), QLatin1String("dbtport"), true, 6001, kNoText},
    {ConfigKey::VSafeCenterExternPort, QLatin1String("vsafecenter"), QLatin1String("externtport"), true, 9400, kNoText},
    {ConfigKey::VSafeCenterDbPort, QLatin1String("vsafecenter"), QLatin1String("dbtport"), true, 9401, kNoText},
    {ConfigKey::ImageStartPort, QLatin1String("vdiskless"), QLatin1String("imagestarttport"), true, 6060, kNoText},
    {ConfigKey::RankServer, QLatin1String("config"), QLatin1String("rank_server"), false, 0, kDefaultWebServer},
};

static_assert(sizeof(kTable) / sizeof(kTable[0]) == static_cast<size_t>(ConfigKey::Count),
              "one row per ConfigKey");

} // namespace

const ConfigKeyInfo &configKeyInfo(ConfigKey key)
{
    Q_ASSERT(key >= ConfigKey::ServerIp && key < ConfigKey::Count);
    return kTable[static_cast<int>(key)];
}

const ConfigKeyInfo *configKeyTable()
{
    return kTable;
}
