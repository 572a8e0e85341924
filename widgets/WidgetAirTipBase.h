#pragma once

#include <QDialog>

class QHBoxLayout;
class QLabel;

// A speech-bubble tip drawn inside its parent (not a window of its own),
// placed in the parent's coordinates. In image mode its shape and picture
// come from the bubble image of its direction; in text mode it only holds a
// label on a transparent background.
class WidgetAirTipBase : public QDialog
{
    Q_OBJECT
public:
    WidgetAirTipBase(QWidget *parent, bool imageMode);

    // 1: the bubble stands right of its point; 0: left of it.
    void setDirection(int direction);
    int direction() const { return m_direction; }
    void updateMask();

    QLabel *contentLabel() const { return m_content; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_content = nullptr;     // text mode only
    QHBoxLayout *m_layout = nullptr; // text mode only
    int m_direction = 1;
    const bool m_imageMode;
};
