/*
 * Keeps in-memory copies of the diskless service's client and option tables. Each load sends its
 * SQL through the pooled request object, decodes the replies into a local table, and publishes
 * that table only when the whole read succeeded. Readers therefore see the last complete load, and
 * a failed one changes nothing. For clients, digests of the replies also show when nothing has
 * changed.
 */
#include "ClientInfoStore.h"

#include "ClientInfoReplies.h"
#include "DbServiceReplies.h"
#include "PooledRequest.h"
#include "SqlQueryFrame.h"

#include "connection/NetworkAccessManager.h"
#include "connection/PacketReader.h"
#include "connection/SqlPacket.h"
#include "platform/Event.h"

using namespace clientinforeplies;
using sqlframe::kOk;

ClientInfoStore *ClientInfoStore::instance()
{
    static ClientInfoStore store;
    return &store;
}

std::shared_ptr<NetworkAccessManager> ClientInfoStore::requestObject() const
{
    return m_nam.get();
}

void ClientInfoStore::load()
{
    // Must come first: without a request object execSql sends nothing. The options are loaded even
    // when the clients could not be.
    m_nam.ensure();
    loadClients();
    loadOptions();
}

QByteArray ClientInfoStore::execSql(const SqlStatement &statement)
{
    // The local shared pointer keeps the request object alive through the exchange, even if the
    // slot is released meanwhile.
    const auto nam = requestObject();
    if (!nam || !statement.ok())
        return QByteArray();
    return PooledRequest(*nam, nam->serverName(), ServiceId::VDiskless, BuildSqlRequest(statement.toString()),
                         NetworkAccessManager::kDbtPort);
}

bool ClientInfoStore::clientCount(quint32 &count, ReplyPass &pass)
{
    const QByteArray reply = execSql(kCount);
    // The count reply is noted along with the pages, so it takes part in the comparison with the
    // last load.
    pass.note(reply);
    return sqlframe::ReadLastCellCount(reply, count) == kOk;
}

int ClientInfoStore::loadClientPage(int limit, int offset, ClientInfoMap &table, ReplyPass &pass)
{
    return pass.read(execSql(PageStatement(limit, offset)), nullptr, [&](const QByteArray &reply) {
        // Rows are keyed by machine name, so a later row with the same name replaces the earlier
        // one.
        return ReadPage(reply,
                        [&](ClientInfoPtr client) { table.insert(client->MACHINE, std::move(client)); });
    });
}

bool ClientInfoStore::loadClients(platform::Event *stop)
{
    return sqlframe::GuardedOr(
        "ClientInfoStore::loadClients",
        [this, stop] {
            // Starts from the digests stored with the current table, which are what this load's
            // replies are compared against.
            ReplyPass pass(m_clients.read([](const Table &last) { return last.digests; }));
            quint32 count = 0;
            if (!clientCount(count, pass))
                return false;
            ClientInfoMap table;
            // count / 100 + 1 pages: a count that is a multiple of 100 ends with an empty page.
            // A page that fails fails the load: a table missing its machines is
            // no better than the last whole one, which stays.
            const auto readPage = [&](quint32 page) {
                // Page 2 is read with limit 100 and offset 200.
                return loadClientPage(int(sqlframe::kPageRows), int(page * sqlframe::kPageRows), table, pass)
                        == kOk
                    ? kOk
                    : sqlframe::kNoReply;
            };
            // Stop is tested again after paging, so that a read it ended early is not published as
            // a whole table.
            if (sqlframe::PagedReadToEmptyPage(count, readPage, "ClientInfoStore::loadClients", stop) < 0
                || (stop && stop->isSet()))
                return false;
            pass.finish();
            // The same replies as the last load: its table stays, shared with its readers.
            if (!pass.repeated())
                m_clients.set({std::move(table), pass.digests()});
            return true;
        },
        false);
}

bool ClientInfoStore::loadOptions()
{
    return sqlframe::GuardedOr(
        "ClientInfoStore::loadOptions",
        [this] {
            OptionMap options;
            if (dbservicereplies::ReadOptions(execSql(kOptionSelect), options, PacketReader::kTextLimit) != kOk)
                return false;
            m_options.set(std::move(options));
            return true;
        },
        false);
}

ClientInfoMap ClientInfoStore::clients() const
{
    return m_clients.read([](const Table &table) { return table.clients; });
}

void ClientInfoStore::findClient(const QString &machine, CLIENT_INFO &out, bool &found) const
{
    const ClientInfoPtr client =
        m_clients.read([&](const Table &table) { return table.clients.value(machine); });
    // A name that is not in the table yields a null pointer. The record is const and shared, so it
    // can be copied here even if a reload has replaced the table since.
    found = client != nullptr;
    out = found ? *client : CLIENT_INFO();
}

OptionMap ClientInfoStore::options() const
{
    return m_options.get();
}

void ClientInfoStore::resetForTest()
{
    m_nam.release();
    // Clears the digests with the table, so the next load has no earlier replies to match.
    m_clients.clear();
    m_options.clear();
}
