/*
 * Sets a style sheet whose QWidget selector also reaches child widgets.
 */
#include "PageBase.h"

PageBase::PageBase(QWidget *parent)
    : QWidget(parent)
{
    setStyleSheet(QStringLiteral("QWidget{background-color:rgb(255,255,255);}"));
}

PageBase::~PageBase() = default;
