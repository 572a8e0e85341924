/*
 * Builds the table of service ports once at start-up and answers lookups in it. Each row takes its
 * section, key and default from the settings table and adds a keepalive command. A port is then
 * read from the configuration at the time of the call, either directly or through a reader the
 * caller passes in.
 */
#include "ServiceTable.h"

#include "ConfigFile.h"

namespace {

ServiceInfo row(ConfigKey portKey, quint32 keepaliveCommand)
{
    const ConfigKeyInfo &setting = configKeyInfo(portKey);
    return {quint32(setting.defaultNumber), keepaliveCommand, QString(setting.section), QString(setting.key),
            portKey};
}

std::map<quint16, ServiceInfo> makeTable()
{
    // For example, VService (8) with DbtPort (2) gets the key 0x0802.
    const auto key = [](ServiceId s, PortKind k) { return ServiceKey(s, k); };
    using S = ServiceId;
    using P = PortKind;
    using C = ConfigKey;
    return {
        {key(S::VService, P::DbtPort), row(C::VServiceDbPort, 0x101)},
        {key(S::VGameMgr, P::DbtPort), row(C::VGameMgrDbPort, 0x101)},
        {key(S::VDiskless, P::DbtPort), row(C::VDisklessDbPort, 0x101)},
        {key(S::VSafeCenter, P::DbtPort), row(C::VSafeCenterDbPort, 0x101)},
        {key(S::VService, P::ExterntPort), row(C::VServiceExternPort, 0)},
        {key(S::VGameMgr, P::ExterntPort), row(C::VGameMgrExternPort, 1)},
        {key(S::VDiskless, P::ExterntPort), row(C::VDisklessExternPort, 1)},
        {key(S::VSafeCenter, P::ExterntPort), row(C::VSafeCenterExternPort, 1)},
    };
}

} // namespace

// makeTable calls configKeyInfo during static initialisation, so that function must work before
// main starts.
const std::map<quint16, ServiceInfo> g_serviceTable = makeTable();

const ServiceInfo *FindServiceInfo(quint16 key)
{
    const auto it = g_serviceTable.find(key);
    // The pointer stays valid until the program ends, as the map is const.
    return it == g_serviceTable.end() ? nullptr : &it->second;
}

const ServiceInfo *FindServiceInfo(ServiceId service, PortKind kind)
{
    return FindServiceInfo(ServiceKey(service, kind));
}

int ConfiguredServicePort(int serviceId, PortKind kind)
{
    // ServiceId holds one byte: without this test 264 (0x108) would wrap to 8 and return the port
    // of VService.
    if (serviceId < 0 || serviceId > 0xFF)
        return 0;
    const ServiceInfo *info = FindServiceInfo(ServiceId(serviceId), kind);
    return info ? ReadConfigInt(info->portKey) : 0;
}

quint16 ServicePort(int configuredValue)
{
    // 65616 gives 80, and -1 gives 65535.
    return quint16(quint32(configuredValue) & 0xFFFFu);
}

quint16 ServicePort(const ServiceInfo &info, const ConfigIntReader &readConfigInt)
{
    return ServicePort(readConfigInt(info.section, info.key, int(info.defaultPort)));
}
