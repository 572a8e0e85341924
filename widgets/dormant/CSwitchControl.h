#pragma once

#include <QLabel>

// A label drawn as an on/off switch; SwitchClicked carries the new state.
class CSwitchControl : public QLabel
{
    Q_OBJECT
public:
    explicit CSwitchControl(QWidget *parent = nullptr);
    ~CSwitchControl() override;

signals:
    void SwitchClicked(bool on);
};
