#include "AppWiring.h"

#include "dataaccess/ClientDataThObj.h"
#include "platform/Event.h"
#include "platform/ProcessExit.h"
#include "widgets/AboutDlg.h"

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
    // The resource centre and the real pages join here once they exist; until
    // then the window shows its stand-in pages.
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
    // The game-list synchronisation joins here once the game download exists.
    return loginstep::Services();
}

bool stopClientData(int timeoutMs)
{
    ClientDataThObj *worker = clientData();
    clientDataStopEvent().set();
    worker->setStopTimeout(timeoutMs);
    return worker->stop();
}
