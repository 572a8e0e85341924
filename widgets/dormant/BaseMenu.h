#pragma once

#include <QMenu>

// A menu that reports which of its actions was chosen by the action's object name.
// The caller connects each action's triggered(bool) to onActionEvent.
class BaseMenu : public QMenu
{
    Q_OBJECT
public:
    explicit BaseMenu(QWidget *parent = nullptr);
    ~BaseMenu() override;

signals:
    void menuActionEvent(QString actionId);

public slots:
    // Emits the object name of the sending action; nothing when the sender is no action.
    void onActionEvent(bool clicked);
};
