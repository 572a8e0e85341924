#include "MainPages.h"

#include "PlaceholderPage.h"

#include "gamedownload/page/SrcShowPage.h"

#include <QStringLiteral>

MainPages createMainPages(QWidget *parent)
{
    MainPages pages;
    pages.srcShow = new SrcShowPage(parent);
    pages.bigAI = new PlaceholderPage(QStringLiteral("BigAIPage"), QStringLiteral("智慧数据"), parent);
    pages.adRadar = new PlaceholderPage(QStringLiteral("AdRadarPage"), QStringLiteral("广告雷达"), parent);
    pages.pcMonitor = new PlaceholderPage(QStringLiteral("PcMonitorPage"), QStringLiteral("疑似故障"), parent);
    return pages;
}
