#pragma once

#include "widgets/FrameLessDialog.h"

class QPushButton;

// A frameless dialog that keeps one int for its caller and ends with it.
class BaseDialog : public FrameLessDialog
{
    Q_OBJECT
public:
    explicit BaseDialog(QWidget *parent = nullptr);
    ~BaseDialog() override;

    QPushButton *closeButton() const { return m_closeBtn; }

signals:
    void closeEvent();

public slots:
    void onCloseWidget();
    // Stores the value and ends the dialog with result 0.
    void onCloseWidgetEvent(int value);
    int onGetValue();
    void setCloseButtonState(bool enable);

private:
    int m_value = 0;
    QPushButton *m_closeBtn = nullptr;
};
