#pragma once

#include <QLabel>

// A label used as a tab button: any mouse-button release on it is a click.
class MyTabButton : public QLabel
{
    Q_OBJECT
public:
    explicit MyTabButton(QWidget *parent = nullptr);

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
};
