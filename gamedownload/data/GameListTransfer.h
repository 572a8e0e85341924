#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <cstddef>
#include <string>
#include <string_view>

// The packets of the game-list transfer on port 7000 of the console server:
// bare headers for the keepalive (command 1) and the list info (21), a
// gamelistblock_req for a block (22); all with flag 6.
namespace gamelisttransfer {

constexpr quint32 kKeepaliveCommand = 1;
constexpr quint32 kInfoCommand = 21;
constexpr quint32 kBlockCommand = 22;
constexpr quint32 kMaxBlockSize = 61440;
constexpr int kDigestSize = 16;
// The longest list accepted; a larger announced length fails the cycle.
constexpr quint32 kMaxListLength = 64u * 1024u * 1024u;
constexpr int kReplyCapacity = 65536;
constexpr int kLengthOffset = 4;

// What a list-info reply announces.
struct ListInfo
{
    QByteArray md5;     // as sent; valid only with 16 bytes
    quint32 length = 0; // the list's size in bytes
};

// One block of a block reply.
struct Block
{
    Block() = default;
    Block(const Block &) = delete; // data may point into copy
    Block &operator=(const Block &) = delete;

    quint32 blocksize = 0; // as announced
    // blockdata as sent: in the reply's buffer, or in `copy` when the message
    // does not parse and holds what the message class made of it.
    std::string_view data;
    std::string copy;
};

enum class Outcome {
    Ok,           // status 0, the message read
    ServiceError, // status not 0 (errorText holds the server's text where one is read)
    Malformed,    // the reply breaks the reading rules (errorText holds the cause)
};

QByteArray KeepaliveRequest();
QByteArray InfoRequest();
QByteArray BlockRequest(const QByteArray &md5, quint32 blockIndex, quint32 blockOffset, quint32 blockSize);

// reply: the received packet (size bytes, length field at 4).
Outcome ReadInfo(const char *reply, std::size_t size, ListInfo &info, QString &errorText);
// A non-zero status is not read further: the cycle starts over. The block's
// data stays in the reply, valid while the reply is.
Outcome ReadBlock(const char *reply, std::size_t size, Block &block, QString &errorText);

// Why an announced list is not fetched; empty when it is fine.
QString CheckInfo(const ListInfo &info);

// The bytes a block adds: the smallest of its announced size, the data it
// carries and what is still missing. 0 ends the transfer as a failure.
quint32 BlockBytes(const Block &block, quint32 missing);

} // namespace gamelisttransfer
