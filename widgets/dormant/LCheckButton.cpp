/*
 * Hands the parent to QWidget, so a button with a parent is deleted with it.
 */
#include "LCheckButton.h"

LCheckButton::LCheckButton(QWidget *parent)
    : QWidget(parent)
{
}

LCheckButton::~LCheckButton() = default;
