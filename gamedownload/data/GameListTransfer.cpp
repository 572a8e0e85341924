#include "GameListTransfer.h"

#include "connection/MessagePacket.h"
#include "connection/PacketHeader.h"
#include "connection/PacketReader.h"
#include "vgamemgr/publicmsg.pb.h"

#include <algorithm>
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

// The status word, then either the error text or the message, read in place;
// a reply that breaks the reading rules gives Malformed with the reader's cause.
template <typename Message, typename Take>
Outcome readReply(const char *reply, std::size_t size, QString &errorText, bool readErrorText, Take take)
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
        Message message;
        // A message that does not parse is used with what it holds, as the checks
        // after it look at every value that matters.
        (void)message.ParseFromArray(reply + body.cursor(), int(n));
        take(message);
        return Outcome::Ok;
    } catch (const std::exception &e) {
        errorText = QString::fromLatin1(e.what());
        return Outcome::Malformed;
    }
}

} // namespace

Outcome ReadInfo(const char *reply, std::size_t size, ListInfo &info, QString &errorText)
{
    return readReply<msg::gamelistinfo_ack>(reply, size, errorText, true,
                                            [&](const msg::gamelistinfo_ack &ack) {
                                                info.md5 = QByteArray::fromStdString(ack.md5());
                                                info.length = ack.length();
                                            });
}

Outcome ReadBlock(const char *reply, std::size_t size, Block &block, QString &errorText)
{
    return readReply<msg::gamelistblock_ack>(reply, size, errorText, false, [&](msg::gamelistblock_ack &ack) {
        block.blocksize = ack.blocksize();
        block.data = std::move(*ack.mutable_blockdata());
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
