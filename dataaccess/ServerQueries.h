#pragma once

// The cafe's servers from tServer with their tIpMgr addresses.
// Results: 0, 1 (the service's error text in errorText), -1.

#include "ServerRecord.h"
#include "SqlStatement.h"

#include <QByteArray>
#include <QString>
#include <QVector>

// The list is replaced only when the tServer read and the address read of
// every server succeed.
int QueryServers(QVector<ServerRecord> &servers, QString &errorText);
int QueryIpMgr(const ServerRecord &server, QVector<ServerIpRecord> &addresses, QString &errorText);

namespace serverqueries {

SqlStatement IpMgrStatement(const QString &server);

// Sets enabledips (enabled addresses, dotted, joined by ",") and isconsole
// (an enabled address equals consoleAddress) from the record's iplist.
void DeriveAddresses(ServerRecord &server, quint32 consoleAddress);

int ReadServers(const QByteArray &reply, QVector<ServerRecord> &servers, QString &errorText);
int ReadIpMgr(const QByteArray &reply, QVector<ServerIpRecord> &addresses, QString &errorText);

} // namespace serverqueries
