/*
 * Sends a prepared packet over a pooled link into a fixed-size reply buffer, and works out which
 * listed server is the console server. The request() overloads end in the one taking a raw
 * pointer, which picks the link kind by type. serverName() matches the configured address against
 * a copy of the server list and keeps a non-empty answer under its lock.
 */
#include "NetworkAccessManager.h"

#include "ConfigFile.h"
#include "NetWork.h"
#include "ReplyStatusLog.h"
#include "platform/IPv4.h"

NetworkAccessManager::NetworkAccessManager(bool worker, QObject *parent)
    : QObject(parent)
{
    Q_UNUSED(worker) // every object of the system is made without a thread of its own
}

NetworkAccessManager::~NetworkAccessManager() = default;

int NetworkAccessManager::request(const QString &server, quint8 serverType, const char *packet,
                                  int length, QByteArray &reply, int type)
{
    // Done before type is looked at, so an unknown type also leaves 65536 zero bytes. packet must
    // not point into reply, whose old contents are replaced here before the packet is sent.
    reply = QByteArray(kReplySize, '\0');
    char *buffer = reply.data();
    int result = -1;
    switch (type) {
    case kExterntPort:
        result = NetWorkRequestExt(server, serverType, packet, length, buffer, kReplySize);
        break;
    case kDbtPort:
        result = NetWorkRequestDb(server, serverType, packet, length, buffer, kReplySize);
        break;
    default:
        return -1;
    }
    // On -1 or -2 the buffer holds no reply that belongs to this request, so there is no status to
    // note.
    if (result == 0)
        ReplyStatusLog::note(QStringLiteral("server[%1]").arg(server), serverType, packet, std::size_t(length),
                             buffer, kReplySize);
    return result;
}

int NetworkAccessManager::request(const QString &server, quint8 serverType,
                                  const QByteArray &packet, QByteArray &reply, int type)
{
    return request(server, serverType, packet.constData(), packet.size(), reply, type);
}

QString NetworkAccessManager::serverName()
{
    std::lock_guard<std::mutex> lock(m_nameLock);
    // An empty result is not kept: until a server matches, each call reads the setting and the
    // list again.
    if (!m_serverName.isEmpty())
        return m_serverName;
    const QString console = ReadConfigString(ConfigKey::ServerIp, kConfigTextUnits);
    ServerList list;
    NetWorkGetServerList(list);
    for (const auto &server : list) {
        for (const ServerAddress &address : server.second) {
            // Whole text, case-sensitive, untrimmed; address 0 has no text.
            if (platform::formatIPv4(address.ip, platform::ZeroAddress::Empty) == console) {
                m_serverName = server.first; // a later server by name wins
                break;
            }
        }
    }
    return m_serverName;
}

void NetworkAccessManager::getServerList(ServerList &list)
{
    NetWorkGetServerList(list);
}

NetworkAccessManager **CreateNetworkAccessManager(NetworkAccessManager **slot)
{
    // An object already in the slot is overwritten, not deleted, so the slot must not own one.
    if (slot)
        *slot = new NetworkAccessManager(false, nullptr);
    return slot;
}

void DeleteNetworkAccessManager(NetworkAccessManager **slot)
{
    if (slot && *slot) {
        delete *slot;
        *slot = nullptr;
    }
}
