#pragma once

#include <QString>

#include <cstdint>

namespace testpeer {

// One row of the console's address table tIpMgr. Addresses are dotted texts; the
// table stores them as the inet_addr-form integer (first octet in the lowest byte).
struct IpMgrRow {
    QString server;
    QString ip;
    QString mac;
    QString mask = QStringLiteral("255.255.255.0");
    std::uint32_t enabled = 1;
};

} // namespace testpeer
