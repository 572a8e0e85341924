#pragma once

#include "ClientRecord.h"
#include "ReplyPass.h"

#include "connection/LThObj.h"
#include "platform/Event.h"

#include <QDateTime>
#include <QString>

#include <atomic>
#include <mutex>

// The worker that keeps the view of the client machines fresh: each pass
// reloads the diskless client store, reads the management service's client
// list with its hardware, puts it in place, refreshes the live diskless
// statistics and the online machines of every server, and reports.
class ClientDataThObj : public LThObj
{
    Q_OBJECT
public:
    static ClientDataThObj *instance();

    // A copy of the client table of the last pass, taken under the client lock:
    // what the GUI reads, so that it never holds the worker's lock itself.
    ClientMap clientsCopy() const;
    // When the table was last read whole (UTC); null before the first such pass.
    // A pass that fails keeps the table of the last good one.
    QDateTime lastGoodPass() const;

    // The table itself; read it only while holding clientsLock().
    ClientMap *clients();
    std::mutex &clientsLock();

    // The event that ends the per-server loops early (the single-instance event);
    // the worker's own, never signalled, until one is given.
    void setStopEvent(platform::Event *event);

    bool doWork(int *first, int *second, QString *resultText) override;
    // Reports 1 and leaves the text alone.
    int result(QString *resultText) override;
    // Reports _pretreatment(1) at once and never pauses the passes: a pause here
    // could land after the main window started the worker and hold it for good.
    void startPretreatment() override;

    // Stops the passes, empties the table and restores the own stop event.
    void resetForTest();

    ~ClientDataThObj() override;

signals:
    // The result of the pass's client-list query (0, 1 or -1).
    void client_flush(int result);
    // The machines of the pass's table in state 0; only after a pass that read
    // the list whole.
    void client_online_num_flush(int count);

private:
    ClientDataThObj();

    ClientMap m_clients;
    // The replies m_clients was read from (the worker's thread only).
    ReplyDigests m_listDigests;
    QDateTime m_lastGoodPass;
    mutable std::mutex m_clientsLock;
    platform::Event m_ownStopEvent;
    std::atomic<platform::Event *> m_stopEvent{&m_ownStopEvent};
};
