#pragma once

#include "ServicePorts.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <functional>

namespace testpeer {

// One request as the peer received it; also the entry of the request log.
struct Request {
    QDateTime time;        // UTC, when the request was complete (or rejected)
    QString serverAddress; // the peer's own address, "127.3.0.1"
    std::uint16_t port = 0;
    PortId portId;
    std::uint64_t connectionId = 0; // per peer, from 1, one per accepted connection

    // Header fields as received.
    std::uint32_t magic = 0;
    std::uint32_t length = 0;
    std::uint32_t command = 0;
    std::uint32_t flag = 0;
    std::uint32_t version = 0;
    std::uint32_t status = 0;

    QByteArray packet;  // every byte received, header first (only the header when rejected)
    QByteArray body;    // the bytes after the header
    QString sql;        // command 0x102 with a well-formed text: the statement
    QByteArray message; // a body of the MessagePacket form (u32 count at 40): its bytes
    bool rejected = false; // the length was below 40 or above the cap: logged and the connection closed

    bool isBare() const { return body.isEmpty(); }
};

using RequestMatch = std::function<bool(const Request &)>;

} // namespace testpeer
