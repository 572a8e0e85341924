/*
 * Builds the replies a handler can return, one builder for each kind, setting the fields that kind
 * uses and leaving the others at their defaults.
 */
#include "Reply.h"

namespace testpeer {

Reply Reply::message(const QByteArray &bytes, std::uint32_t status)
{
    Reply r;
    r.kind = Kind::Message;
    r.status = status;
    r.body = bytes;
    return r;
}

Reply Reply::plain(const QByteArray &body, std::uint32_t status)
{
    Reply r;
    r.kind = Kind::Plain;
    r.status = status;
    r.body = body;
    return r;
}

Reply Reply::bare(std::uint32_t status)
{
    Reply r;
    r.kind = Kind::Bare;
    r.status = status;
    return r;
}

Reply Reply::error(std::uint32_t status, const QString &text)
{
    Reply r;
    r.kind = Kind::Error;
    r.status = status;
    r.errorText = text;
    return r;
}

// The packet must already begin with its own header, since a Raw reply is sent without framing.
Reply Reply::raw(const QByteArray &packet)
{
    Reply r;
    r.kind = Kind::Raw;
    r.body = packet;
    return r;
}

Reply Reply::silent()
{
    Reply r;
    r.kind = Kind::Silent;
    return r;
}

Reply Reply::close()
{
    Reply r;
    r.kind = Kind::Close;
    return r;
}

} // namespace testpeer
