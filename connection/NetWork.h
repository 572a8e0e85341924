#pragma once

#include "ServerList.h"
#include "ServiceTable.h"

#include <QString>
#include <QtGlobal>

// The entry functions of the pooled service links (NetWorkMgr::Instance()).

// 0 started; -1 the console link did not open; -2 already running.
int NetWorkInit();
// 0 once the manager has done its first pass (or its first tick after a failed
// list read); 258 when the time ran out; -1 when not started.
int NetWorkWaitReady(int timeoutMs);
// The same once the console server's links have been made (or tried): every
// pass makes them before any other server's, so other servers, however many
// drop their connection attempts, never hold up a login.
int NetWorkWaitConsoleReady(int timeoutMs);
// Stops the manager's thread and closes every link; the server list is
// forgotten (a failed login leaves nothing that the next one could reach).
void NetWorkUninit();

// One request and reply over the pooled link of (server, service) on the service's
// externtport / dbtport. 0 the reply echoes the request's magic, command, flag and
// version and its length fits replyCapacity; -1 no link or no live connection;
// -2 the exchange failed or the reply does not echo. The status word is the caller's.
int NetWorkRequestExt(const QString &server, quint8 service, const char *request, int requestLength,
                      char *reply, int replyCapacity);
int NetWorkRequestDb(const QString &server, quint8 service, const char *request, int requestLength,
                     char *reply, int replyCapacity);

inline int NetWorkRequestExt(const QString &server, ServiceId service, const char *request,
                             int requestLength, char *reply, int replyCapacity)
{
    return NetWorkRequestExt(server, quint8(service), request, requestLength, reply, replyCapacity);
}

inline int NetWorkRequestDb(const QString &server, ServiceId service, const char *request,
                            int requestLength, char *reply, int replyCapacity)
{
    return NetWorkRequestDb(server, quint8(service), request, requestLength, reply, replyCapacity);
}

// Replaces list with a copy of the manager's server list.
void NetWorkGetServerList(ServerList &list);
// Makes the manager's next tick read the server list again.
void NetWorkRefreshServerList();
