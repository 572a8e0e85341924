#pragma once

#include <QWidget>

// A plain widget that announces clicks with _clicked(); the owner draws it.
class LDeskIcon : public QWidget
{
    Q_OBJECT
public:
    explicit LDeskIcon(QWidget *parent = nullptr);
    ~LDeskIcon() override;

signals:
    void _clicked();
};
