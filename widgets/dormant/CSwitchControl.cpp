/*
 * Hands the parent to QLabel, which ties the switch's lifetime to that parent.
 */
#include "CSwitchControl.h"

CSwitchControl::CSwitchControl(QWidget *parent)
    : QLabel(parent)
{
}

CSwitchControl::~CSwitchControl() = default;
