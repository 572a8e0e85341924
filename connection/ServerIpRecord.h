#pragma once

#include <QString>
#include <QVector>
#include <QtGlobal>

class SqlReply;

// One tIpMgr row of a server, as the console server answers it.
struct ServerIpRecord
{
    QString server;      // SERVER
    quint32 ip = 0;      // first octet in the lowest byte (inet_addr form)
    bool enabled = false; // the row's enabled value is not 0
    QString mac;
    quint32 mask = 0;
};

// A server's rows in the order of the reply.
using ServerIpList = QVector<ServerIpRecord>;

// The statement that lists a server's rows, up to the quoted server name, and the
// reader of one of its rows (columns SERVER, ip, enabled, mac, mask).
extern const char kServerIpsSelect[];
ServerIpRecord ReadServerIpRecord(SqlReply &row);
