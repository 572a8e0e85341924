#include "FrameLessDialog.h"

#include <QApplication>
#include <QMouseEvent>

FrameLessDialog::FrameLessDialog(QWidget *parent)
    : QDialog(parent)
{
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
}

void FrameLessDialog::mousePressEvent(QMouseEvent *event)
{
    m_pressed = true;
    m_dragging = false;
    m_pressGlobal = event->globalPos();
    m_pressOffset = event->globalPos() - pos();
    QDialog::mousePressEvent(event);
}

void FrameLessDialog::mouseMoveEvent(QMouseEvent *event)
{
    if (m_pressed && event->buttons() == Qt::LeftButton) {
        // A click that wobbles a pixel does not move the dialog; once the
        // cursor has gone the start-drag distance, the dialog follows it.
        if (!m_dragging
            && (event->globalPos() - m_pressGlobal).manhattanLength()
                   >= QApplication::startDragDistance()) {
            m_dragging = true;
        }
        if (m_dragging) {
            move(event->globalPos() - m_pressOffset);
            m_pressOffset = event->globalPos() - pos();
        }
    }
    QDialog::mouseMoveEvent(event);
}

void FrameLessDialog::mouseReleaseEvent(QMouseEvent *)
{
    m_pressed = false;
    m_dragging = false;
}
