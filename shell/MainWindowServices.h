#pragma once

#include "MainPages.h"

#include <functional>

class QWidget;

// What the main window asks of the parts of the program around it. The
// program fills these once the subsystems exist; an empty entry is skipped,
// except where a default is named.
struct MainWindowServices
{
    // The client-data worker's interval that startClientData is to set.
    static constexpr int kClientDataIntervalMs = 3000;

    // Creates the resource-centre data holder, before any page is built.
    std::function<void()> createResourceCentre;
    // Builds the four pages with the window as parent. Default: createMainPages.
    std::function<MainPages(QWidget *parent)> createPages;
    // Sets the client-data worker's interval (kClientDataIntervalMs) and starts it.
    std::function<void()> startClientData;
    // Pauses the client-data worker when the window is destroyed; its thread stays.
    std::function<void()> pauseClientData;
    // Stops the resource-centre threads after a confirmed exit, before the process ends.
    std::function<void()> stopResourceCentre;
    // Ends the process at once with the code. Default: platform::endProcessNow. When it
    // returns, the process could not be ended and the window closes normally.
    std::function<void(int code)> endProcess;
    // Opens a new About dialog on the window, not modal; called at each trigger.
    std::function<void(QWidget *parent)> showAbout;
};
