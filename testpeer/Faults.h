#pragma once

#include "Request.h"

#include <QString>

#include <cstdint>

namespace testpeer {

// Ways to misbehave, for the whole peer or for one port. A port's own faults
// replace the peer-wide ones for that port. They apply to every request that
// `when` accepts (all when empty), keepalives included, and are removed after
// `count` such requests (-1: never).
struct Faults {
    bool silent = false;            // read requests, never answer
    bool closeAfterRequest = false; // read the request, then close without answering
    bool closeMidReply = false;     // send the first half of the reply, then close
    bool wrongEcho = false;         // the reply carries command + 1
    bool oversizeReply = false;     // the reply is padded to 65576 bytes (length field to match)
    std::uint32_t errorStatus = 0;  // not 0: answer with this status and errorText
    QString errorText;
    int delayMs = 0; // wait before answering (cut short by stop())

    RequestMatch when;
    int count = -1;

    bool any() const
    {
        return silent || closeAfterRequest || closeMidReply || wrongEcho || oversizeReply || errorStatus != 0 ||
               delayMs > 0;
    }
};

} // namespace testpeer
