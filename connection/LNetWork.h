#pragma once

#include "ServerIpRecord.h"

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>

#include <array>
#include <atomic>
#include <memory>
#include <mutex>

class LNetWorkReloadTh;
class LNetWorkTh;

// One (server, service, channel) of the socket table. Its lock is held for one
// whole request (the exchange, and after a failure the reconnect and the
// resend): one socket carries one exchange at a time, and a silent server
// holds up its own entries only.
struct LNetWorkEntry
{
    std::mutex lock;
    bool usable = true;          // false once lost, until the reconnect worker stores a socket
    int socket = -1;
    LNetWorkTh *worker = nullptr; // made at the first loss; owned by the table
    bool retired = false;        // taken out of the table by a reload or a close
    QString link;                // the socket's server and address, for the fault log
};

// The process-wide table of single sockets through which SQL text (dbtport
// channel) and management-service messages (externtport channel) go to a
// service of a cafe server. A socket is made at the first request and kept; a
// failed exchange is sent once more on a fresh connection; when that fails too
// the entry is lost, its requests fail at once and a reconnect worker rebuilds
// it in the background. The server list and the console server's name come from
// the console server's tServer and tIpMgr tables.
//
// Results are 0 or -1; the reply's status word is the caller's to read.
//
// Lock order: the reload lock first (one reload at a time); a channel lock is
// held only to look up or swap its entry maps, with no other lock under it; an
// entry's lock, then the list lock (a connect reads the addresses) and a
// reconnect worker's own state (start, pause). No entry lock is taken while
// another is held, so requests to different entries never wait for each other.
// A failed load of the server list is retried in the background every
// kReloadRetryMs until one succeeds.
class LNetWork : public QObject
{
    Q_OBJECT
public:
    static constexpr int kReplyCapacity = 65536;
    static constexpr int kDbChannel = 0;
    static constexpr int kExtChannel = 1;
    static constexpr int kDbReconnectMs = 3000;
    static constexpr int kExtReconnectMs = 1000;
    static constexpr int kReloadRetryMs = 5000;
    static constexpr int kConnectTimeoutSeconds = 1;
    // Units of a statement that fit in a 65536-byte request.
    static constexpr int kMaxStatementUnits = 32745;

    static const QString kServerListSql;

    // The program's table, made on the first call (on the GUI thread).
    static LNetWork *instance();

    // The program uses instance(); tests make tables of their own.
    explicit LNetWork(QObject *parent = nullptr);
    ~LNetWork() override;

    // Re-reads the server list, then gives every listed server fresh entries:
    // the old entries' sockets are closed and their reconnect workers stopped
    // and deleted (entries of servers no longer listed go too). False when the
    // server list could not be read (no reply, a status other than 0 or a
    // malformed reply): the listed servers are then none, no entry changes, and
    // the load is tried again in the background until it succeeds.
    bool reload();

    QString serverName() const;
    QString consoleAddress() const;
    // Each listed server's enabled addresses in reply order.
    QMap<QString, QVector<quint32>> addressMap() const;
    bool isListed(const QString &server) const;

    // One exchange on the entry's socket: packet is the whole request, reply a
    // buffer of at least kReplyCapacity bytes that receives the reply from byte 0.
    int sendDb(const QString &server, int serviceId, const char *packet, int length, char *reply);
    int sendExt(const QString &server, int serviceId, const char *packet, int length, char *reply);

    // A new connection to the first of the server's addresses that answers, or -1.
    int connectDb(const QString &server, int serviceId);
    int connectExt(const QString &server, int serviceId);

    // Ports from config.ini, read at every call; 0 for an unknown service.
    static int dbPort(int serviceId);
    static int externPort(int serviceId);

    // One SQL exchange on a one-shot connection to the management service's
    // dbtport at address: the 65536-byte reply when it echoes the request, else
    // a null array. The status is not looked at.
    QByteArray queryConsole(const QString &address, const QString &sql);

    // Rebuilds the address map and finds the console server name (a load that
    // finds none keeps the earlier name). False as reload().
    bool loadServerList();

    // The server's tIpMgr rows; false (and an empty list) when they could not be read.
    bool queryServerIps(const QString &server, ServerIpList &list);

    // Readers of the two replies above: the SERVER column of the tServer rows,
    // and the tIpMgr rows. False (and an empty list) for a status other than 0
    // or a reply that breaks the reading rules.
    static bool readServerNames(const QByteArray &reply, QStringList &servers);
    static bool readServerIps(const QByteArray &reply, ServerIpList &list);

    // End the sockets and reconnect workers of one channel.
    void closeDbLinks();
    void closeExtLinks();

    // Reconnect intervals for the whole process; 0 restores the defaults.
    static void setReconnectIntervalsForTest(int dbMs, int extMs);
    // The interval between reloads after a failed one; 0 restores the default.
    static void setReloadRetryIntervalForTest(int ms);

private slots:
    void _onServerListChange();

private:
    friend class LNetWorkTh;
    friend class LNetWorkReloadTh;

    using EntryPtr = std::shared_ptr<LNetWorkEntry>;
    using EntryMap = QMap<QString, EntryPtr>;
    struct Channel
    {
        std::mutex lock; // the maps; never held across an exchange
        std::array<EntryMap, 4> maps; // vservice, vdiskless, vgamemgr, vsafecenter
    };

    int send(int channel, const QString &server, int serviceId, const char *packet, int length, char *reply);
    // One request on an entry whose lock the caller holds.
    int sendOn(LNetWorkEntry &entry, int channel, const QString &server, int serviceId, const char *packet,
               int length, char *reply);
    // A failed connect is logged once per episode of its address; link names
    // the address that answered.
    int connectOn(int channel, const QString &server, int serviceId, QString *link = nullptr);
    // One exchange on the entry's socket; a failure goes to the fault log, and
    // so does a reply that does not echo the request (the caller still gets it).
    static bool exchangeOn(LNetWorkEntry &entry, const char *packet, int length, char *reply);
    static int mapIndex(int serviceId);
    EntryPtr findEntry(int channel, int serviceId, const QString &server);
    // Called by a reconnect worker with its new socket.
    void storeReconnected(LNetWorkTh *worker, int socket, const QString &link);
    // Swaps the channel's maps for fresh entries of these servers (none when
    // null) and retires the old ones: sockets closed once their exchange
    // ended, workers taken out.
    QVector<LNetWorkTh *> resetChannel(int channel, const QStringList *servers);
    static void stopWorkers(const QVector<LNetWorkTh *> &workers);
    // reload() without the retry, under the reload lock.
    bool reloadOnce();
    void scheduleReloadRetry();
    void pauseReloadRetry();
    // For good: no retry is scheduled after this.
    void endReloadRetry();

    std::mutex m_reloadLock;
    std::array<Channel, 2> m_channels;

    mutable std::mutex m_listLock; // the three below
    QMap<QString, QVector<quint32>> m_addresses;
    QString m_consoleAddress;
    QString m_consoleName;

    static std::atomic<int> s_dbReconnectMs;
    static std::atomic<int> s_extReconnectMs;
    static std::atomic<int> s_reloadRetryMs;

    std::mutex m_retryLock; // the worker below
    LNetWorkReloadTh *m_reloadRetry = nullptr;
    bool m_closing = false;
};
