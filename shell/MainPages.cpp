#include "MainPages.h"

#include "LoginStep.h"
#include "PlaceholderPage.h"
#include "smartdata/BigAIPage.h"
#include "smartdata/OccupancyAnalyse.h"

#include <QStringLiteral>

MainPages createMainPages(QWidget *parent)
{
    MainPages pages;
    pages.srcShow = new PlaceholderPage(QStringLiteral("SrcShowPage"), QStringLiteral("游戏下载"), parent);
    OccupancyAnalyse::setUserIdSource([] { return g_userId; });
    pages.bigAI = new BigAIPage(parent);
    pages.adRadar = new PlaceholderPage(QStringLiteral("AdRadarPage"), QStringLiteral("广告雷达"), parent);
    pages.pcMonitor = new PlaceholderPage(QStringLiteral("PcMonitorPage"), QStringLiteral("疑似故障"), parent);
    return pages;
}
