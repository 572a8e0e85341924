#pragma once

#include "LinkFaultLog.h"
#include "LockHolder.h"
#include "ServerList.h"
#include "ServiceTable.h"
#include "ThreadEx.h"
#include "platform/IPv4.h"

#include <QString>
#include <QtGlobal>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

class NetWorkImp;

namespace platform {
class Event;
}

// Owner of the pooled service links. Keeps a link of its own to the console
// server (the management service's dbtport), reads the cafe's server list from
// it and keeps one NetWorkImp per (server, service, port kind): services 8, 4
// and 5 on every listed server, 9 on the console server only. Its thread ticks
// every 5000 ms, reads the list again about every 5 minutes or on request, and
// replaces links that have died. Reached through the functions of NetWork.h.
class NetWorkMgr : public vn_common::ThreadEx
{
public:
    static constexpr int kDefaultTickMs = 5000;
    static constexpr int kDefaultListMaxAgeMs = 299999;
    static constexpr int kBufferSize = 65536;
    static constexpr int kWaitTimeout = 258; // what NetWorkWaitReady gives when time ran out
    static constexpr int kWaitFailed = -1;   // ... when no start made the ready event

    using ServiceMap = std::map<quint8, std::shared_ptr<NetWorkImp>>;
    using LinkMap = std::map<QString, ServiceMap>;

    static NetWorkMgr &Instance();

    NetWorkMgr();
    ~NetWorkMgr() override;

    // 0 started; -1 the console link did not open; -2 the thread is already running.
    int Init();
    // 0 once the manager has done a pass; kWaitTimeout; kWaitFailed before Init / after Uninit.
    int WaitReady(int timeoutMs);
    // The same once the links of the server that carries the console address
    // have been made (they come first in every pass); the login waits for no more.
    int WaitConsoleReady(int timeoutMs);
    // Stops the thread within a few seconds even while a server is silent, and
    // closes the console link and every pooled link; the server list and the
    // console server's name are forgotten, so that the next run starts afresh.
    void Uninit();

    // 0 the reply echoes the request (magic, command, flag, version) and fits the
    // capacity; -1 no link or no live connection; -2 the exchange failed or the
    // reply does not echo. The reply's status word is the caller's.
    int RequestExt(const QString &server, quint8 service, const char *request, int length,
                   char *reply, int capacity);
    int RequestDb(const QString &server, quint8 service, const char *request, int length,
                  char *reply, int capacity);

    void GetServerList(ServerList &out) const;
    // The next tick reads the list again.
    void RefreshServerList();

    // Tick interval and the list age (ms) above which a tick reads the list again,
    // for managers started from now on; 0 or less restores the default.
    static void SetTimingForTest(int tickMs, int listMaxAgeMs);
    // Stops (forgetting list, links, console server and failed targets), then
    // drops the refresh event too.
    void ResetForTest();

protected:
    bool OnStart() override;
    bool OnTimer() override;

private:
    struct Links
    {
        LockHolder lock;
        LinkMap map;
    };

    int request(Links &links, const QString &server, quint8 service, const char *request,
                int length, char *reply, int capacity);

    bool QueryServerList(char *reply);
    int ParseServerList();
    bool FindConsoleServer();
    // Every listed server's links of one port kind, the console server's first.
    void RefreshConnections(Links &links, PortKind kind);
    void RefreshService(Links &links, ServiceMap &services, const QString &server, quint8 service,
                        PortKind kind);
    std::shared_ptr<NetWorkImp> ConnectService(const QString &server, quint8 service, PortKind kind);

    // error (when given) receives why the connect failed.
    bool openConsole(int *error = nullptr);
    // Reopens a closed console link; false (the failure logged) when it did not open.
    bool ensureConsole();
    void closeConsole();
    void consoleKeepalive();
    // Tells the fault log how an exchange on the console link went; false when it failed.
    bool noteConsoleExchange(int result, bool echoed, LinkFaultLog::Exchange what);
    void refreshServer(Links &links, ServiceMap &services, const QString &server, PortKind kind);
    void setReady();
    void setConsoleReady();
    int waitFor(std::shared_ptr<platform::Event> NetWorkMgr::*event, int timeoutMs);
    void releaseLinks(Links &links);
    // Which servers a refresh visits: those that carry the console address, or the rest.
    enum class Servers { Console, Others };
    void refreshLinks(Links &links, PortKind kind, Servers which);
    void refreshBothKinds(Servers which);
    bool carriesConsoleAddress(const QString &server) const; // list lock held
    void forgetServers();
    // Whether the server is listed at this address (list lock held by the caller).
    bool isListedAddress(const QString &server, quint32 address) const;

    Links m_extern;
    Links m_db;

    std::vector<char> m_consoleRequest;
    std::vector<char> m_consoleReply;
    // Written under m_consoleLock; the manager's thread reads it without.
    int m_consoleSocket = -1;
    std::mutex m_consoleLock;
    quint32 m_consoleAddress = 0;
    quint16 m_consolePort = 0;
    QString m_consoleLink; // the console link's name in the fault log

    mutable LockHolder m_listLock;
    ServerList m_serverList;
    int m_listAge = -1;

    mutable std::mutex m_eventLock;
    std::shared_ptr<platform::Event> m_readyEvent;
    std::shared_ptr<platform::Event> m_consoleReadyEvent;
    std::shared_ptr<platform::Event> m_refreshEvent;

    quint8 m_connectionCount = 1;
    std::set<QString> m_failedTargets;
    QString m_consoleServerName;
    quint32 m_consoleIp = platform::kAddressNone; // serverip as FindConsoleServer read it

    bool m_started = false;            // controlling thread only
    std::atomic<bool> m_stopping{false};
    int m_tickMs = kDefaultTickMs;
    int m_listMaxAgeMs = kDefaultListMaxAgeMs;
};
