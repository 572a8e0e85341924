#pragma once

#include <QString>

#include <cstddef>

namespace google::protobuf {
class MessageLite;
}

// Reads the reply to a message request: the status at 20, then either the
// service's error text at 40 or a u32 byte count at 40 and the message from 44.
namespace messagereply {

enum class Outcome {
    NoReply,      // no buffer
    ServiceError, // status not 0 (the error text read when asked)
    Parsed,       // status 0, the body parsed
    Unparsed,     // status 0, the body did not parse (fields read so far kept)
};

// Throws std::out_of_range("packageex out of range") for a reply shorter than
// 44 bytes or a body that passes the reply's stated length.
Outcome Read(const char *reply, std::size_t size, google::protobuf::MessageLite &message,
             QString *errorText = nullptr);

// The result code of an outcome: -1 (no reply, or a body that did not parse:
// what it holds is no answer), 1 or 0.
int ResultCode(Outcome outcome);

} // namespace messagereply
