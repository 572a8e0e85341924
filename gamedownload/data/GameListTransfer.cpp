#include "GameListTransfer.h"

#include "connection/MessagePacket.h"
#include "connection/PacketHeader.h"
#include "connection/PacketReader.h"
#include "vgamemgr/publicmsg.pb.h"

#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/wire_format_lite.h>

#include <algorithm>
#include <climits>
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

Outcome ReadBlock(const char *reply, std::size_t size, Block &block, QString &errorText)
{
    return readReply(reply, size, errorText, false, [&](const char *body, int n) {
        // As gamelistblock_ack parses (the last of a field counts, other fields
        // are skipped, a break ends the reading with what was read), but the
        // block's bytes stay where they are: they are most of the reply.
        namespace wire = google::protobuf::internal;
        google::protobuf::io::CodedInputStream input(reinterpret_cast<const quint8 *>(body), n);
        const auto field = [](int number, wire::WireFormatLite::WireType type) {
            return wire::WireFormatLite::MakeTag(number, type);
        };
        for (quint32 tag = input.ReadTag(); tag != 0; tag = input.ReadTag()) {
            quint32 value = 0;
            if (tag == field(2, wire::WireFormatLite::WIRETYPE_VARINT)) {
                if (!input.ReadVarint32(&value))
                    return;
                block.blocksize = value;
            } else if (tag == field(3, wire::WireFormatLite::WIRETYPE_LENGTH_DELIMITED)) {
                if (!input.ReadVarint32(&value) || value > quint32(INT_MAX) || !input.Skip(int(value)))
                    return;
                block.data = std::string_view(body + input.CurrentPosition() - int(value), value);
            } else if (!wire::WireFormatLite::SkipField(&input, tag)) {
                return;
            }
        }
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
