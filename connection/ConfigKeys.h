#pragma once

#include <QLatin1String>

// Every key of config/config.ini. Callers name a key through this table, never
// through string literals, so section, spelling and default live in one place.
enum class ConfigKey {
    ServerIp,            // [config] serverip: console server address
    Password,            // [config] password: remembered password, protected form
    EnableRememberPwd,   // [config] enable_remember_pwd: 0/1
    EnableAutoLogin,     // [config] enable_autologin: 0/1
    WebServer,           // [config] web_server: host of the web statistics service
    ConnectionNum,       // [vconsole] conectionnum: sockets per pooled link (low 8 bits used)
    VServiceExternPort,  // [vservice] externtport
    VServiceDbPort,      // [vservice] dbtport
    VGameMgrExternPort,  // [vgamemgr] externtport
    VGameMgrDbPort,      // [vgamemgr] dbtport
    VDisklessExternPort, // [vdiskless] externtport
    VDisklessDbPort,     // [vdiskless] dbtport
    VSafeCenterExternPort, // [vsafecenter] externtport
    VSafeCenterDbPort,   // [vsafecenter] dbtport
    ImageStartPort,      // [vdiskless] imagestarttport: an image's start port is this plus its id
    RankServer,          // [config] rank_server: host of the web rank service
    Count
};

struct ConfigKeyInfo
{
    ConfigKey id;
    QLatin1String section;
    QLatin1String key;
    bool isNumber;
    int defaultNumber;         // number keys
    QLatin1String defaultText; // text keys
};

// The row of a key.
const ConfigKeyInfo &configKeyInfo(ConfigKey key);

// All rows, in the order of ConfigKey.
const ConfigKeyInfo *configKeyTable();
