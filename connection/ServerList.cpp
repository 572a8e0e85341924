/*
 * Supplies the statement that lists the server addresses and turns its reply into a map from
 * server name to address set. The status at offset 20 is checked first, then the counts at 40 and
 * the cells after them are read in the statement's column order, so statement and reader must
 * change together.
 */
#include "ServerList.h"

#include "PacketReader.h"

#include <stdexcept>

namespace {
const quint32 kColumns = 5;
} // namespace

QString ServerListStatement()
{
    return QStringLiteral("select [server],[ip],[mac],[mask],[enabled] from [tIpMgr]");
}

int ParseServerList(const char *reply, std::size_t received, ServerList &list)
{
    // Built aside and swapped in whole, so a reply that breaks off keeps the old list.
    ServerList fresh;
    try {
        if (PacketReader::forPacket(reply, received, 20).ReadU32() != 0)
            return -2;
        PacketReader reader = PacketReader::forPacket(reply, received, 40);
        const qint32 rows = qint32(reader.ReadU32());
        const quint32 columns = reader.ReadU32();
        // The signed row count makes a value such as 0xFFFFFFFF into -1, which is refused here
        // instead of starting a huge loop.
        if (rows <= 0 || columns != kColumns)
            return -2;
        for (qint32 row = 0; row < rows; ++row) {
            ServerAddress address;
            reader.ReadText(address.server, PacketReader::kServerNameLimit);
            reader.ReadU32(address.ip);
            reader.ReadText(address.mac, PacketReader::kMacLimit);
            reader.ReadU32(address.mask);
            reader.ReadU32(address.enabled);
            // a second row with the same server and ip is dropped
            ServerAddressSet &addresses = fresh[address.server];
            // The set was looked up first because this move may empty address.server, its key.
            addresses.insert(std::move(address));
        }
    } catch (const std::out_of_range &) {
        return -2;
    }
    list.swap(fresh);
    return 0;
}

int ParseServerList(const QByteArray &reply, ServerList &list)
{
    return ParseServerList(reply.constData(), std::size_t(reply.size()), list);
}
