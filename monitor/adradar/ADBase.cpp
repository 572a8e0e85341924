/*
 * Hands the parent to QWidget and adds nothing else.
 */
#include "ADBase.h"

ADBase::ADBase(QWidget *parent)
    : QWidget(parent)
{
}
