#pragma once

class QWidget;

// The four pages of the main window, in their stacked-widget order.
struct MainPages
{
    QWidget *srcShow = nullptr;   // game download, index 0
    QWidget *bigAI = nullptr;     // smart data, index 1
    QWidget *adRadar = nullptr;   // ad radar, index 2 (its tool button is hidden)
    QWidget *pcMonitor = nullptr; // PC monitor, index 3
};

// Builds the pages with parent as their parent, game download first (its
// construction starts the resource-centre refresh). The one place that names
// the page classes.
MainPages createMainPages(QWidget *parent);
