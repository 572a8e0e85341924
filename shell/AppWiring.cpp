#include "AppWiring.h"

#include "dataaccess/ClientDataThObj.h"
#include "gamedownload/data/SrcMgr.h"
#include "gamedownload/data/SyncGameList.h"
#include "platform/Event.h"
#include "platform/ProcessExit.h"
#include "widgets/AboutDlg.h"

#include <QCursor>
#include <QGuiApplication>

namespace {

// Cuts the worker's per-server loops short at the program's end. Made before
// the worker, so that it is destroyed after it.
platform::Event &clientDataStopEvent()
{
    static platform::Event event(true, false);
    return event;
}

ClientDataThObj *clientData()
{
    clientDataStopEvent();
    return ClientDataThObj::instance();
}

} // namespace

MainWindowServices appMainWindowServices()
{
    // Before any page touches the worker: the event must outlive it.
    clientDataStopEvent();
    MainWindowServices services;
    // The resource centre refreshes from the start, so that its page finds the
    // picture ready (the page's own start of the thread then does nothing).
    services.createResourceCentre = [] {
        // A list that arrives after the first refresh is shown at once, not a refresh later.
        QObject::connect(SyncGameList::instance(), &SyncGameList::syncDataOfGameList, SrcMgr::instance(),
                         &SrcMgr::onSyncDataOfGameList, Qt::ConnectionType(Qt::DirectConnection | Qt::UniqueConnection));
        SrcMgr::instance()->start();
    };
    services.stopResourceCentre = [] {
        // Bounded by the connection layer's time-outs against a silent server.
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        SrcMgr::instance()->stopAll();
        QGuiApplication::restoreOverrideCursor();
    };
    services.startClientData = [] {
        ClientDataThObj *worker = clientData();
        worker->setStopEvent(&clientDataStopEvent());
        worker->setInterval(MainWindowServices::kClientDataIntervalMs);
        // Sets the state to run whatever a page's pretreatment asked before.
        worker->start();
    };
    services.pauseClientData = [] { clientData()->pause(); };
    services.endProcess = [](int code) { platform::endProcessNow(code); };
    services.showAbout = [](QWidget *parent) { (new AboutDlg(parent))->show(); };
    return services;
}

loginstep::Services appLoginServices()
{
    loginstep::Services services;
    services.startGameListSync = [](int intervalMs) { SyncGameList::instance()->startSync(intervalMs); };
    return services;
}

bool stopClientData(int timeoutMs)
{
    ClientDataThObj *worker = clientData();
    clientDataStopEvent().set();
    worker->setStopTimeout(timeoutMs);
    return worker->stop();
}
