/*
 * Holds a peer's port numbers in one array indexed by service and port kind, filled with the
 * defaults at construction and then changed singly or together through the setters.
 */
#include "PeerConfig.h"

namespace testpeer {

PeerConfig::PeerConfig()
{
    for (const PortId &id : allPorts())
        m_ports[portIndex(id)] = defaultPort(id);
}

PeerConfig::PeerConfig(const QString &address)
    : PeerConfig()
{
    this->address = address;
}

std::uint16_t PeerConfig::port(Service service, PortKind kind) const
{
    return m_ports[portIndex({service, kind})];
}

void PeerConfig::setPort(Service service, PortKind kind, std::uint16_t port)
{
    m_ports[portIndex({service, kind})] = port;
}

void PeerConfig::setAllPorts(std::uint16_t port)
{
    m_ports.fill(port);
}

} // namespace testpeer
