#pragma once

#include "ConfigKeys.h"

#include <QString>
#include <QtGlobal>

#include <functional>
#include <map>

// The number of a service on a cafe server; its name is also its config.ini section.
enum class ServiceId : quint8 {
    VGameMgr = 4,
    VDiskless = 5,
    VService = 8,
    VSafeCenter = 9,
};

// Which of a service's two TCP ports: the config keys `externtport` and `dbtport`.
enum class PortKind : quint8 {
    ExterntPort = 1,
    DbtPort = 2,
};

// A row's section, key name and default port are those of its port key in the
// settings table (ConfigKeys), the one place the port defaults are written.
struct ServiceInfo
{
    quint32 defaultPort;
    quint32 keepaliveCommand;
    QString section;
    QString key;
    ConfigKey portKey;
};

constexpr quint16 ServiceKey(ServiceId service, PortKind kind)
{
    return quint16((quint16(service) << 8) | quint16(kind));
}

// Every (service, port kind) that can be connected, by ServiceKey. Built before
// main and only read afterwards.
extern const std::map<quint16, ServiceInfo> g_serviceTable;

// nullptr when the pair is not in the table.
const ServiceInfo *FindServiceInfo(quint16 key);
const ServiceInfo *FindServiceInfo(ServiceId service, PortKind kind);

// The configured port of (service, kind) from config.ini, read at each call
// (the row's default when missing), as its int value; 0 for a pair that is
// not in the table.
int ConfiguredServicePort(int serviceId, PortKind kind);

// The port a link uses: the configured value's low 16 bits.
quint16 ServicePort(int configuredValue);

// Reads an int setting: (section, key, default) -> value.
using ConfigIntReader = std::function<int(const QString &, const QString &, int)>;

// Reads the row's setting with its default port and keeps the low 16 bits.
quint16 ServicePort(const ServiceInfo &info, const ConfigIntReader &readConfigInt);
