/*
 * Derives a client's state by asking two online caches first, and falls back on the age of
 * offlinetime when neither reports it online.
 */
#include "ClientState.h"

#include "ClientInfoStore.h"
#include "DbServiceManager.h"
#include "DynamicManager.h"

#include <QDateTime>

#include <atomic>

namespace {

qint64 systemSeconds()
{
    return QDateTime::currentSecsSinceEpoch();
}

std::atomic<SecondsClock> g_clock{&systemSeconds};

} // namespace

void SetClientStateClock(SecondsClock clock)
{
    g_clock.store(clock ? clock : &systemSeconds);
}

int GetClientState(const ClientRecord &client)
{
    CLIENT_INFO info;
    bool known = false;
    ClientInfoStore::instance()->findClient(client.MACHINE, info, known);
    if (known && DynamicManager::instance()->hasClientStatistics(info.ip))
        return ClientOnline;
    if (DbServiceManager::instance()->isOnline(client.MACHINE))
        return ClientOnline;
    // The signed result lets an offlinetime ahead of the clock count as recent: clock 1000 and
    // offlinetime 1060 give -60, hence ClientOffline. Exactly 172800 already gives
    // ClientOffline48h.
    const qint32 offlineFor = qint32(quint32(quint64(g_clock.load()()) - quint64(client.offlinetime)));
    return offlineFor < kOffline48hSeconds ? ClientOffline : ClientOffline48h;
}
