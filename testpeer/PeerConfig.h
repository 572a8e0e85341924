#pragma once

#include "ServicePorts.h"

#include <QString>

#include <array>
#include <cstdint>

namespace testpeer {

// How one peer (one cafe server) is set up.
class PeerConfig
{
public:
    PeerConfig();
    explicit PeerConfig(const QString &address);

    QString address = QStringLiteral("127.0.0.1");
    // Empty: every database lives in memory. Otherwise one file per service,
    // "<dir>/<address>-<service>.sqlite".
    QString databaseDir;
    // Requests announcing more bytes than this are rejected.
    std::uint32_t maxRequestLength = 16u * 1024u * 1024u;

    // 0 means: pick a free port at start (TestPeer::port tells which).
    std::uint16_t port(Service service, PortKind kind) const;
    void setPort(Service service, PortKind kind, std::uint16_t port);
    // Every port at once, e.g. setAllPorts(0).
    void setAllPorts(std::uint16_t port);

private:
    std::array<std::uint16_t, PortCount> m_ports;
};

} // namespace testpeer
