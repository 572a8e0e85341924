/*
 * Sorts a service reply into one of four outcomes and maps these to the result codes of the
 * queries. The status is checked before the body, so message is filled only from a successful
 * reply.
 */
#include "MessageReply.h"

#include "connection/MessagePacket.h"
#include "connection/SqlPacket.h"

#include <google/protobuf/message_lite.h>

namespace messagereply {

Outcome Read(const char *reply, std::size_t size, google::protobuf::MessageLite &message, QString *errorText)
{
    if (reply == nullptr)
        return Outcome::NoReply;
    const SqlReply status(reply, size);
    if (!status.ok()) {
        // The only outcome that writes errorText; callers supply their own text for the others.
        if (errorText)
            *errorText = status.errorText();
        return Outcome::ServiceError;
    }
    const QByteArray body = ReadMessageBytes(reply, size);
    return message.ParseFromArray(body.constData(), body.size()) ? Outcome::Parsed : Outcome::Unparsed;
}

int ResultCode(Outcome outcome)
{
    switch (outcome) {
    case Outcome::NoReply: return -1;
    case Outcome::ServiceError: return 1;
    case Outcome::Unparsed: return -1; // as a reply that breaks the reading rules
    default: return 0;
    }
}

} // namespace messagereply
