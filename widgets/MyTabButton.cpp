/*
 * Emits clicked() on mouse release, without passing the event to QLabel.
 */
#include "MyTabButton.h"

MyTabButton::MyTabButton(QWidget *parent)
    : QLabel(parent)
{
}

void MyTabButton::mouseReleaseEvent(QMouseEvent *)
{
    emit clicked();
}
