#include "BaseMenu.h"

#include <QAction>

BaseMenu::BaseMenu(QWidget *parent)
    : QMenu(parent)
{
}

BaseMenu::~BaseMenu() = default;

void BaseMenu::onActionEvent(bool clicked)
{
    Q_UNUSED(clicked)
    // Called directly or from something else than an action there is no name to report.
    auto *action = qobject_cast<QAction *>(sender());
    if (!action)
        return;
    emit menuActionEvent(action->objectName());
}
