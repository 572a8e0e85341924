#pragma once

#include <QString>

#include <array>
#include <cstdint>

namespace testpeer {

// The four services a cafe server runs, by their wire numbers.
enum class Service : std::uint8_t {
    GameManager = 4,    // vgamemgr
    Diskless = 5,       // vdiskless
    Management = 8,     // vservice
    SecurityCentre = 9, // vsafecenter
};

// Which of a service's two ports.
enum class PortKind : std::uint8_t {
    Extern = 1, // externtport
    Db = 2,     // dbtport
};

struct PortId {
    Service service = Service::Management;
    PortKind kind = PortKind::Db;

    bool operator==(const PortId &other) const { return service == other.service && kind == other.kind; }
    bool operator!=(const PortId &other) const { return !(*this == other); }
    bool operator<(const PortId &other) const;
};

constexpr int PortCount = 8;

// The eight (service, port kind) pairs in a fixed order; index() maps into it.
const std::array<PortId, PortCount> &allPorts();
int portIndex(PortId id);

std::uint16_t defaultPort(PortId id);
QString serviceName(Service service); // "vservice", ...
QString portKindName(PortKind kind);  // "externtport" / "dbtport"
QString portName(PortId id);          // "vservice.dbtport"

// Parses "vservice" / "vgamemgr" / ...; false when unknown.
bool parseService(const QString &name, Service *service);
// Parses "vservice.dbtport"; false when unknown.
bool parsePortName(const QString &name, PortId *id);

} // namespace testpeer
