// Feeds arbitrary bytes as a received packet to the packet reader, the SQL reply
// reader, the error-text reader, the message reader and the server-list parser.
// Input: byte 0 = column count - 1 (low 3 bits), byte 1 = text columns (one bit each),
// byte 2 = text limit (low 2 bits: 260, 1040, 64, 18), then the packet.

#include "connection/MessagePacket.h"
#include "connection/PacketReader.h"
#include "connection/ServerList.h"
#include "connection/SqlPacket.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <vector>

namespace {
void check(bool ok)
{
    if (!ok)
        std::abort();
}

// How the bytes are read as cells. The defaults serve inputs too short to carry a pattern: 0x05
// has bits 0 and 2 set, so columns 0 and 2 are text and 1, 3 and 4 are numbers.
struct Pattern
{
    int columns = 5;
    unsigned textColumns = 0x05;   // the server list's shape
    std::size_t limit = PacketReader::kTextLimit;
};

void rawReads(const char *p, std::size_t n, const Pattern &pattern)
{
    PacketReader reader = PacketReader::forPacket(p, n, 40);
    // One unit more than the reader is told about; the mark in it must survive each string read.
    std::vector<char16_t> dest(pattern.limit + 1, char16_t(0x7777));
    for (int op = 0; op < 64; ++op) {
        const std::size_t before = reader.cursor();
        try {
            // Mixes the three kinds of read. With the default pattern, operations 0 and 2 read
            // strings, 1, 3 and 4 read numbers, and 6 (column 1, remainder 6) reads 6 raw units.
            if (pattern.textColumns & (1u << (op % pattern.columns))) {
                reader.ReadString(dest.data(), pattern.limit);
                check(dest[pattern.limit] == char16_t(0x7777));
            } else if (op % 7 == 6) {
                reader.ReadWChars(dest.data(), std::min<std::size_t>(pattern.limit, op));
            } else {
                reader.ReadU32();
            }
        } catch (const std::out_of_range &) {
            // The walk stops at the first failure, since the cursor would stay where it is.
            check(reader.cursor() == before);   // a failed read leaves the cursor
            return;
        }
        check(reader.cursor() <= reader.end() && reader.end() <= n);
    }
}

void sqlReply(const char *p, std::size_t n, const Pattern &pattern)
{
    try {
        SqlReply reply(p, n);
        if (!reply.ok()) {
            check(reply.errorText().size() < int(PacketReader::kTextLimit));
            return;
        }
        const quint32 rows = reply.rowCount();
        // Only the call matters; the cells are walked by the pattern's column count, which may
        // differ from the packet's.
        reply.columnCount();
        // Every cell takes at least 4 bytes, so the walk ends at the packet's end.
        for (quint32 r = 0; r < rows; ++r) {
            for (int c = 0; c < pattern.columns; ++c) {
                if (pattern.textColumns & (1u << c))
                    check(reply.readText(pattern.limit).size() < int(pattern.limit));
                else
                    reply.readU32();
            }
        }
    } catch (const std::out_of_range &) {
    }
}

// Asks for the error text whatever the status says, where sqlReply asks only after a failed one.
void errorText(const char *p, std::size_t n)
{
    try {
        SqlReply reply(p, n);
        check(reply.errorText().size() < int(PacketReader::kTextLimit));
    } catch (const std::out_of_range &) {
    }
}

void message(const char *p, std::size_t n)
{
    try {
        const QByteArray bytes = ReadMessageBytes(p, n);
        // The 44 bytes are the 40 before the length field and the field's own 4: a packet of 50
        // bytes yields at most 6. Adding on the left avoids an unsigned wrap when n is below 44.
        check(std::size_t(bytes.size()) + 44 <= n);
    } catch (const std::out_of_range &) {
    }
}

void serverList(const char *p, std::size_t n)
{
    ServerList list;
    ServerAddress old;
    old.ip = 1;
    old.server = QStringLiteral("old");
    // An earlier list, to show below that a failed parse leaves it as it was.
    list[old.server].insert(old);

    const int result = ParseServerList(p, n, list);
    check(result == 0 || result == -2);
    if (result != 0) {
        check(list.size() == 1 && list.begin()->first == old.server);
        return;
    }
    // After a success each server has at least one address, filed under its own name.
    for (const auto &entry : list) {
        check(!entry.second.empty());
        for (const ServerAddress &a : entry.second) {
            check(a.server == entry.first);
            check(a.server.size() < int(PacketReader::kServerNameLimit));
            check(a.mac.size() < int(PacketReader::kMacLimit));
        }
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Pattern pattern;
    const char *packet = reinterpret_cast<const char *>(data);
    std::size_t n = size;
    if (size >= 3) {
        static const std::size_t limits[] = {PacketReader::kTextLimit,
                                             PacketReader::kOptionValueLimit,
                                             PacketReader::kServerNameLimit,
                                             PacketReader::kMacLimit};
        // The masks keep every byte valid: 0x0C gives 4 + 1 = 5 columns, and 6 picks limit 2, the
        // server name's. Text bits beyond the column count have no effect.
        pattern.columns = 1 + (data[0] & 7);
        pattern.textColumns = data[1];
        pattern.limit = limits[data[2] & 3];
        packet += 3;
        n -= 3;
    }
    // All five readers get the same packet, each handling its own std::out_of_range, so one
    // rejection does not keep the next from running.
    rawReads(packet, n, pattern);
    sqlReply(packet, n, pattern);
    errorText(packet, n);
    message(packet, n);
    serverList(packet, n);
    return 0;
}
