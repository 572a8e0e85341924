#include "GameListTransfer.h"

#include "WireVarint.h"

#include "connection/MessagePacket.h"
#include "connection/PacketHeader.h"
#include "connection/PacketReader.h"
#include "vgamemgr/publicmsg.pb.h"

#include <algorithm>
#include <optional>
#include <stdexcept>

namespace gamelisttransfer {

namespace msg = vn_msg::vgamemgr::publicmsg;

QByteArray KeepaliveRequest()
{
    return BuildBareRequest(kKeepaliveCommand, PacketHeader::kFlagSession);
}

QByteArray InfoRequest()
{
    return BuildBareRequest(kInfoCommand, PacketHeader::kFlagSession);
}

QByteArray BlockRequest(const QByteArray &md5, quint32 blockIndex, quint32 blockOffset, quint32 blockSize)
{
    msg::gamelistblock_req req;
    req.set_md5(md5.constData(), std::size_t(md5.size()));
    req.set_blockindex(blockIndex);
    req.set_blockoffset(blockOffset);
    req.set_blocksize(blockSize);
    return BuildMessagePacket(kBlockCommand, PacketHeader::kFlagSession, req.SerializeAsString());
}

namespace {

// The status word, then either the error text or the message body, read in
// place by `read` (body, size); a reply that breaks the reading rules gives
// Malformed with the reader's cause.
template <typename Read>
Outcome readReply(const char *reply, std::size_t size, QString &errorText, bool readErrorText, Read read)
{
    try {
        const quint32 status = PacketReader::forPacket(reply, size, 20).ReadU32();
        if (status != 0) {
            if (readErrorText)
                errorText = PacketReader::forPacket(reply, size, PacketReader::kErrorTextOffset).ReadText();
            return Outcome::ServiceError;
        }
        PacketReader body = PacketReader::forPacket(reply, size, 40);
        const quint32 n = body.ReadU32();
        if (n > body.remaining())
            throw std::out_of_range("packageex out of range");
        read(reply + body.cursor(), int(n));
        return Outcome::Ok;
    } catch (const std::exception &e) {
        errorText = QString::fromLatin1(e.what());
        return Outcome::Malformed;
    }
}

} // namespace

Outcome ReadInfo(const char *reply, std::size_t size, ListInfo &info, QString &errorText)
{
    return readReply(reply, size, errorText, true, [&](const char *body, int n) {
        msg::gamelistinfo_ack ack;
        // A message that does not parse is used with what it holds, as the checks
        // after it look at every value that matters.
        (void)ack.ParseFromArray(body, n);
        info.md5 = QByteArray::fromStdString(ack.md5());
        info.length = ack.length();
    });
}

namespace {

// A plainly encoded gamelistblock_ack read as the message class reads it (the
// last of a field counts, other fields are skipped), but with the block's
// bytes left where they are: they are most of the reply. False for anything
// unusual (a cut field, a group, a varint of more than 5 bytes), which the
// message class reads in its own way.
bool readBlockInPlace(const char *body, int n, Block &block)
{
    const auto *p = reinterpret_cast<const uchar *>(body);
    const auto *const end = p + n;
    std::optional<quint32> blocksize;
    std::optional<std::string_view> data;
    quint64 tag = 0;
    quint64 value = 0;
    while (p != end) {
        if (!ReadWireVarint(p, end, 5, tag) || tag > 0xFFFFFFFFu || (tag >> 3) == 0)
            return false;
        switch (tag & 7) {
        case 0:
            if (!ReadWireVarint(p, end, 5, value))
                return false;
            if ((tag >> 3) == 2)
                blocksize = quint32(value);
            break;
        case 1:
        case 5: {
            const int size = (tag & 7) == 1 ? 8 : 4;
            if (end - p < size)
                return false;
            p += size;
            break;
        }
        case 2:
            if (!ReadWireVarint(p, end, 5, value) || value > quint64(end - p))
                return false;
            if ((tag >> 3) == 3)
                data = std::string_view(reinterpret_cast<const char *>(p), std::size_t(value));
            p += value;
            break;
        default:
            return false;
        }
    }
    block.blocksize = blocksize.value_or(0);
    block.data = data.value_or(std::string_view());
    return true;
}

} // namespace

Outcome ReadBlock(const char *reply, std::size_t size, Block &block, QString &errorText)
{
    return readReply(reply, size, errorText, false, [&](const char *body, int n) {
        if (readBlockInPlace(body, n, block))
            return;
        // A message that does not parse is used with what it holds, as the
        // message class leaves it.
        msg::gamelistblock_ack ack;
        (void)ack.ParseFromArray(body, n);
        block.blocksize = ack.blocksize();
        block.copy = std::move(*ack.mutable_blockdata());
        block.data = block.copy;
    });
}

QString CheckInfo(const ListInfo &info)
{
    if (info.md5.size() != kDigestSize)
        return QStringLiteral("digest of %1 bytes").arg(info.md5.size());
    if (info.length == 0)
        return QStringLiteral("empty list");
    if (info.length > kMaxListLength)
        return QStringLiteral("list of %1 bytes is above the limit of %2")
            .arg(info.length)
            .arg(kMaxListLength);
    return QString();
}

quint32 BlockBytes(const Block &block, quint32 missing)
{
    return std::min({block.blocksize, quint32(block.data.size()), missing});
}

} // namespace gamelisttransfer
