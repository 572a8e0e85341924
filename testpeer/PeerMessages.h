#pragma once

#include "Reply.h"
#include "Request.h"

#include <google/protobuf/message_lite.h>

#include <string>

// Building and reading the services' protobuf messages in the peer's handlers,
// with the generated classes (vservice/vservice.pb.h, vdiskless/vdiskless.pb.h,
// vgamemgr/*.pb.h).
namespace testpeer {

// A status-0 reply carrying the message (u32 byte count, then the bytes).
inline Reply messageReply(const google::protobuf::MessageLite &message, uint32_t status = 0)
{
    std::string bytes;
    message.SerializeToString(&bytes);
    return Reply::message(QByteArray::fromStdString(bytes), status);
}

// Reads the request's message into *out; false when the bytes do not parse.
inline bool readMessage(const Request &request, google::protobuf::MessageLite *out)
{
    return out->ParseFromArray(request.message.constData(), request.message.size());
}

} // namespace testpeer
