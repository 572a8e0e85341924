#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <cstddef>
#include <map>
#include <set>

// One row of the console server's tIpMgr: one address of a server.
struct ServerAddress
{
    quint32 ip = 0;        // inet_addr form: the lowest byte is the first octet
    QString server;        // at most 63 units
    QString mac;           // at most 17 units
    quint32 mask = 0;
    quint32 enabled = 0;
};

// Each server's addresses are held once per ip, ordered as unsigned numbers.
struct ServerAddressByIp
{
    bool operator()(const ServerAddress &a, const ServerAddress &b) const { return a.ip < b.ip; }
};

using ServerAddressSet = std::set<ServerAddress, ServerAddressByIp>;

// Server name -> addresses. QString orders by UTF-16 code units, case-sensitive.
using ServerList = std::map<QString, ServerAddressSet>;

// The statement that asks the console server for the list, in the column order
// that ParseServerList reads.
QString ServerListStatement();

// Reads the reply to the server-list statement. 0: the list is replaced by the reply's
// rows; -2: not a usable list (short reply, status not 0, no rows, not 5 columns, a reply
// that breaks off or a text longer than its field), and the list is left as it was.
int ParseServerList(const char *reply, std::size_t received, ServerList &list);
int ParseServerList(const QByteArray &reply, ServerList &list);
