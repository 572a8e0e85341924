#include "ClientDataThObj.h"

#include "ClientInfoStore.h"
#include "ClientQueries.h"
#include "ClientState.h"
#include "DbServiceManager.h"
#include "DynamicManager.h"

#include "platform/StopWithApplication.h"

#include <thread>

ClientDataThObj *ClientDataThObj::instance()
{
    static ClientDataThObj worker;
    // A pass sends through the socket table and the service managers, statics
    // that may have been made after the worker and would then end first.
    return platform::stoppedWithTheApplication(&worker, [](ClientDataThObj *held) { held->shutdown(); });
}

ClientDataThObj::ClientDataThObj()
    : LThObj(nullptr)
{
}

ClientDataThObj::~ClientDataThObj()
{
    shutdown();
}

void ClientDataThObj::resetForTest()
{
    shutdown();
    setStopEvent(nullptr);
    std::lock_guard<std::mutex> lock(m_clientsLock);
    m_clients.clear();
    m_listDigests.clear();
    m_lastGoodPass = QDateTime();
}

ClientMap ClientDataThObj::clientsCopy() const
{
    std::lock_guard<std::mutex> lock(m_clientsLock);
    return m_clients;
}

QDateTime ClientDataThObj::lastGoodPass() const
{
    std::lock_guard<std::mutex> lock(m_clientsLock);
    return m_lastGoodPass;
}

ClientMap *ClientDataThObj::clients()
{
    return &m_clients;
}

std::mutex &ClientDataThObj::clientsLock()
{
    return m_clientsLock;
}

void ClientDataThObj::setStopEvent(platform::Event *event)
{
    m_stopEvent.store(event ? event : &m_ownStopEvent);
}

bool ClientDataThObj::doWork(int *, int *, QString *resultText)
{
    // The paged reads, too, end between two pages once the program ends.
    platform::Event *stop = m_stopEvent.load();
    ClientInfoStore::instance()->loadClients(stop);

    QString ignored;
    ClientMap table;
    ReplyPass pass(m_listDigests);
    const ClientMap lastGood = clientsCopy();
    const int result = QueryClientList(table, resultText ? *resultText : ignored, stop, pass, &lastGood);
    // A list that was not read whole, or was answered with an error status, is
    // no fact: the last good one stays, with its time.
    const bool good = result == 0;
    if (good) {
        std::lock_guard<std::mutex> lock(m_clientsLock);
        // The same replies as the last good pass: its table stays, shared with its readers.
        if (pass.repeated())
            table = m_clients;
        else
            m_clients = table;
        m_listDigests = pass.digests();
        m_lastGoodPass = QDateTime::currentDateTimeUtc();
    }

    // The two per-server refreshes ask side by side: a silent server costs the
    // pass its time-out once, not once for each of them.
    std::thread onlineMachines([stop] {
        try {
            DbServiceManager::instance()->refreshOnlineMachines(stop);
        } catch (...) {
            // the pass goes on without fresh online machines
        }
    });
    DynamicManager::instance()->refreshClientStatistics(stop);
    onlineMachines.join();
    emit client_flush(result);
    if (!good)
        return true; // no count from a list that was not read

    int online = 0;
    for (const ClientRecord &client : qAsConst(table)) {
        if (GetClientState(client) == ClientOnline)
            ++online;
    }
    emit client_online_num_flush(online);
    return true;
}

int ClientDataThObj::result(QString *)
{
    return 1;
}

void ClientDataThObj::startPretreatment()
{
    QString text;
    emit _pretreatment(result(&text));
}
