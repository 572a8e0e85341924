#include "MainPages.h"

#include "PlaceholderPage.h"

#include "monitor/adradar/AdRadarPage.h"
#include "monitor/pcmonitor/PcMonitorPage.h"

#include <QStringLiteral>

MainPages createMainPages(QWidget *parent)
{
    MainPages pages;
    pages.srcShow = new PlaceholderPage(QStringLiteral("SrcShowPage"), QStringLiteral("游戏下载"), parent);
    pages.bigAI = new PlaceholderPage(QStringLiteral("BigAIPage"), QStringLiteral("智慧数据"), parent);
    pages.adRadar = new AdRadarPage(parent);
    pages.pcMonitor = new PcMonitorPage(parent);
    return pages;
}
