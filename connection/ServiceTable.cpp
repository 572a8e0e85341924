#include "ServiceTable.h"

namespace {
const QString kExtern = QStringLiteral("externtport");
const QString kDb = QStringLiteral("dbtport");

std::map<quint16, ServiceInfo> makeTable()
{
    const auto key = [](ServiceId s, PortKind k) { return ServiceKey(s, k); };
    using S = ServiceId;
    using P = PortKind;
    return {
        {key(S::VService, P::DbtPort), {8001, 0x101, QStringLiteral("vservice"), kDb}},
        {key(S::VGameMgr, P::DbtPort), {7001, 0x101, QStringLiteral("vgamemgr"), kDb}},
        {key(S::VDiskless, P::DbtPort), {6001, 0x101, QStringLiteral("vdiskless"), kDb}},
        {key(S::VSafeCenter, P::DbtPort), {9401, 0x101, QStringLiteral("vsafecenter"), kDb}},
        {key(S::VService, P::ExterntPort), {8000, 0, QStringLiteral("vservice"), kExtern}},
        {key(S::VGameMgr, P::ExterntPort), {7000, 1, QStringLiteral("vgamemgr"), kExtern}},
        {key(S::VDiskless, P::ExterntPort), {6000, 1, QStringLiteral("vdiskless"), kExtern}},
        {key(S::VSafeCenter, P::ExterntPort), {9400, 1, QStringLiteral("vsafecenter"), kExtern}},
    };
}
} // namespace

const std::map<quint16, ServiceInfo> g_serviceTable = makeTable();

const ServiceInfo *FindServiceInfo(quint16 key)
{
    const auto it = g_serviceTable.find(key);
    return it == g_serviceTable.end() ? nullptr : &it->second;
}

const ServiceInfo *FindServiceInfo(ServiceId service, PortKind kind)
{
    return FindServiceInfo(ServiceKey(service, kind));
}

quint16 ServicePort(int configuredValue)
{
    return quint16(quint32(configuredValue) & 0xFFFFu);
}

quint16 ServicePort(const ServiceInfo &info, const ConfigIntReader &readConfigInt)
{
    return ServicePort(readConfigInt(info.section, info.key, int(info.defaultPort)));
}
