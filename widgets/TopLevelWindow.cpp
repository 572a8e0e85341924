/*
 * Compares whole titles, case included, and sees only this process's own widgets, so windows of
 * other processes are not found.
 */
#include "TopLevelWindow.h"

#include <QApplication>
#include <QWidget>

bool bringWindowForward(const QString &title)
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        if (!window->isVisible() || window->windowTitle() != title)
            continue;
        window->showNormal();
        window->raise();
        window->activateWindow();
        return true;
    }
    return false;
}
