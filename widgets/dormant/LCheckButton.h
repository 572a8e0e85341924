#pragma once

#include <QWidget>

// A plain widget that announces clicks with _clicked(); the owner draws it.
class LCheckButton : public QWidget
{
    Q_OBJECT
public:
    explicit LCheckButton(QWidget *parent = nullptr);
    ~LCheckButton() override;

signals:
    void _clicked();
};
