#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace testpeer {

// What a handler answers. The peer frames it behind a header that echoes the
// request's magic, command, flag and version.
struct Reply {
    enum class Kind {
        Message, // status, then u32 byte count + body bytes
        Plain,   // status, then the body bytes as they are (e.g. rows of an SQL reply)
        Bare,    // the header alone (length 40) with the status
        Error,   // status (not 0) and the error-text form of errorText
        Raw,     // body is the whole packet, sent as it is
        Silent,  // nothing is sent; the connection stays open
        Close,   // nothing is sent; the connection is closed
    };

    Kind kind = Kind::Message;
    std::uint32_t status = 0;
    QByteArray body;
    QString errorText;

    static Reply message(const QByteArray &bytes, std::uint32_t status = 0);
    static Reply plain(const QByteArray &body, std::uint32_t status = 0);
    static Reply bare(std::uint32_t status = 0);
    static Reply error(std::uint32_t status, const QString &text);
    static Reply raw(const QByteArray &packet);
    static Reply silent();
    static Reply close();
};

} // namespace testpeer
