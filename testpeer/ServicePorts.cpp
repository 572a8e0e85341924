/*
 * Maps between a service's port, its array index, its default number and its name. allPorts() and
 * portIndex() must keep the same order, because arrays elsewhere are indexed by the one and filled
 * by walking the other. The parsers search by building each known name and comparing, so they
 * accept exactly what the naming functions produce.
 */
#include "ServicePorts.h"

#include <QStringList>

namespace testpeer {

namespace {

const std::array<Service, 4> kServices = {Service::Management, Service::GameManager, Service::Diskless,
                                          Service::SecurityCentre};

} // namespace

// Orders by index, not by wire number: Management (8) sorts before GameManager (4).
bool PortId::operator<(const PortId &other) const
{
    return portIndex(*this) < portIndex(other);
}

const std::array<PortId, PortCount> &allPorts()
{
    // The entry at position i must be the one whose portIndex is i.
    static const std::array<PortId, PortCount> ports = {
        PortId{Service::Management, PortKind::Extern},     PortId{Service::Management, PortKind::Db},
        PortId{Service::GameManager, PortKind::Extern},    PortId{Service::GameManager, PortKind::Db},
        PortId{Service::Diskless, PortKind::Extern},       PortId{Service::Diskless, PortKind::Db},
        PortId{Service::SecurityCentre, PortKind::Extern}, PortId{Service::SecurityCentre, PortKind::Db},
    };
    return ports;
}

// Each service takes two neighbouring numbers, Extern then Db, so Diskless has 4 and 5. The result
// must stay below PortCount, as it is used as an array index without a further check.
int portIndex(PortId id)
{
    int base = 0;
    switch (id.service) {
    case Service::Management: base = 0; break;
    case Service::GameManager: base = 2; break;
    case Service::Diskless: base = 4; break;
    case Service::SecurityCentre: base = 6; break;
    }
    return base + (id.kind == PortKind::Db ? 1 : 0);
}

std::uint16_t defaultPort(PortId id)
{
    std::uint16_t extern_ = 0;
    switch (id.service) {
    case Service::Management: extern_ = 8000; break;
    case Service::GameManager: extern_ = 7000; break;
    case Service::Diskless: extern_ = 6000; break;
    case Service::SecurityCentre: extern_ = 9400; break;
    }
    // The Db port follows the Extern port: 8000 and 8001 for Management.
    return id.kind == PortKind::Db ? std::uint16_t(extern_ + 1) : extern_;
}

QString serviceName(Service service)
{
    switch (service) {
    case Service::Management: return QStringLiteral("vservice");
    case Service::GameManager: return QStringLiteral("vgamemgr");
    case Service::Diskless: return QStringLiteral("vdiskless");
    case Service::SecurityCentre: return QStringLiteral("vsafecenter");
    }
    // Reached for a value outside the enum.
    return QString();
}

QString portKindName(PortKind kind)
{
    return kind == PortKind::Db ? QStringLiteral("dbtport") : QStringLiteral("externtport");
}

QString portName(PortId id)
{
    return serviceName(id.service) + QLatin1Char('.') + portKindName(id.kind);
}

bool parseService(const QString &name, Service *service)
{
    for (Service s : kServices) {
        if (serviceName(s) == name) {
            *service = s;
            return true;
        }
    }
    return false;
}

// The match is exact and case-sensitive; *id is left untouched when nothing matches.
bool parsePortName(const QString &name, PortId *id)
{
    for (const PortId &p : allPorts()) {
        if (portName(p) == name) {
            *id = p;
            return true;
        }
    }
    return false;
}

} // namespace testpeer
