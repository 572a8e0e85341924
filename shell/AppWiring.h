#pragma once

#include "LoginStep.h"
#include "MainWindowServices.h"

// How the program joins the main window and the login step to the parts
// around them: the client-data worker, the About dialog, the process ending.

// The main window's services as the program runs them.
MainWindowServices appMainWindowServices();

// The login step's services as the program runs them.
loginstep::Services appLoginServices();

// The client-data worker's stop time-out at the program's end.
constexpr int kClientDataStopTimeoutMs = 15000;

// Ends the client-data worker's passes after the main window is gone: cuts its
// per-server loops short and waits at most timeoutMs for a pass under way.
// True when no pass runs any more.
bool stopClientData(int timeoutMs = kClientDataStopTimeoutMs);
