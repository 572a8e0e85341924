#pragma once

#include <QDialog>

// A dialog without the platform frame, moved by dragging it with the left
// mouse button (on its background, labels and any child that ignores presses).
class FrameLessDialog : public QDialog
{
    Q_OBJECT
public:
    explicit FrameLessDialog(QWidget *parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    bool m_pressed = false;
    QPoint m_pressOffset;   // cursor minus pos(), at the press and after each move
    bool m_dragging = false; // the cursor has travelled the start-drag distance
    QPoint m_pressGlobal;
};
