/*
 * Hands the parent to QWidget, so an icon with a parent is deleted with it.
 */
#include "LDeskIcon.h"

LDeskIcon::LDeskIcon(QWidget *parent)
    : QWidget(parent)
{
}

LDeskIcon::~LDeskIcon() = default;
