/*
 * Gives the rest of the program plain functions for the one shared NetWorkMgr: each passes its
 * arguments on unchanged, returns the manager's result if there is one, and keeps no state of its
 * own.
 */
#include "NetWork.h"

#include "NetWorkMgr.h"

int NetWorkInit()
{
    return NetWorkMgr::Instance().Init();
}

int NetWorkWaitReady(int timeoutMs)
{
    return NetWorkMgr::Instance().WaitReady(timeoutMs);
}

int NetWorkWaitConsoleReady(int timeoutMs)
{
    return NetWorkMgr::Instance().WaitConsoleReady(timeoutMs);
}

void NetWorkUninit()
{
    NetWorkMgr::Instance().Uninit();
}

int NetWorkRequestExt(const QString &server, quint8 service, const char *request, int requestLength,
                      char *reply, int replyCapacity)
{
    return NetWorkMgr::Instance().RequestExt(server, service, request, requestLength, reply,
                                             replyCapacity);
}

int NetWorkRequestDb(const QString &server, quint8 service, const char *request, int requestLength,
                     char *reply, int replyCapacity)
{
    return NetWorkMgr::Instance().RequestDb(server, service, request, requestLength, reply,
                                            replyCapacity);
}

void NetWorkGetServerList(ServerList &list)
{
    // The copy is made under the manager's list lock, so it holds one whole read of the list, and
    // later refreshes do not change it.
    NetWorkMgr::Instance().GetServerList(list);
}

void NetWorkRefreshServerList()
{
    NetWorkMgr::Instance().RefreshServerList();
}
