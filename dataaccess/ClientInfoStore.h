#pragma once

#include "GuardedValue.h"
#include "RequestObjectSlot.h"

#include "ClientInfo.h"
#include "DbServiceRecords.h"
#include "ReplyPass.h"

#include <QByteArray>
#include <QString>

#include <memory>

class NetworkAccessManager;
class SqlStatement;

namespace platform {
class Event;
}

// The client machines as the console server's diskless service knows them
// (its tClient), keyed by machine name: whether a machine is known there and
// its address, the key of the live diskless statistics.
//
// A reload builds the new table aside and swaps it in under the lock, so a
// reader never finds the table empty or half filled while it is rebuilt.
class ClientInfoStore
{
public:
    static ClientInfoStore *instance();

    // At login: creates the request object, loads the clients, then the options.
    void load();
    // True when the option reply was read.
    bool loadOptions();
    // True when the count was read; the table is then replaced by what the pages
    // gave (a page without a reply leaves its machines out; the pages end at one
    // that holds fewer than 100 rows). False: unchanged, also when a reply was
    // malformed, the count is beyond any cafe, or stop was set between two pages.
    bool loadClients(platform::Event *stop = nullptr);

    // A copy of the table.
    ClientInfoMap clients() const;
    // Exact, case-sensitive name; out is an empty record when not found.
    void findClient(const QString &machine, CLIENT_INFO &out, bool &found) const;
    OptionMap options() const;

    // Empties both tables and drops the request object.
    void resetForTest();

    ClientInfoStore(const ClientInfoStore &) = delete;
    ClientInfoStore &operator=(const ClientInfoStore &) = delete;

private:
    ClientInfoStore() = default;

    // A table with the replies it was read from.
    struct Table
    {
        ClientInfoMap clients;
        ReplyDigests digests;
    };

    bool clientCount(quint32 &count, ReplyPass &pass);
    // Adds one page's rows to table.
    int loadClientPage(int limit, int offset, ClientInfoMap &table, ReplyPass &pass);
    QByteArray execSql(const SqlStatement &statement);
    std::shared_ptr<NetworkAccessManager> requestObject() const;

    RequestObjectSlot m_nam;

    GuardedValue<Table> m_clients;
    GuardedValue<OptionMap> m_options;
};
