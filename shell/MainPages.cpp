/*
 * Builds the main window's pages under one Qt parent, which owns them, and returns plain pointers
 * to them.
 */
#include "MainPages.h"

#include "LoginStep.h"

#include "gamedownload/page/SrcShowPage.h"
#include "monitor/adradar/AdRadarPage.h"
#include "monitor/pcmonitor/PcMonitorPage.h"
#include "smartdata/BigAIPage.h"
#include "smartdata/OccupancyAnalyse.h"

#include <QStringLiteral>

MainPages createMainPages(QWidget *parent)
{
    MainPages pages;
    pages.srcShow = new SrcShowPage(parent);
    // The lambda reads g_userId at each call, so an id stored later is seen too; it is set before
    // BigAIPage is built.
    OccupancyAnalyse::setUserIdSource([] { return g_userId; });
    pages.bigAI = new BigAIPage(parent);
    pages.adRadar = new AdRadarPage(parent);
    pages.pcMonitor = new PcMonitorPage(parent);
    return pages;
}
