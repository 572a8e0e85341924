/*
 * Builds the form's widgets, which AboutDlg fills through the public ui member.
 */
#include "AboutSection.h"

AboutSection::AboutSection(QWidget *parent)
    : QWidget(parent)
{
    ui.setupUi(this);
}

AboutSection::~AboutSection() = default;
