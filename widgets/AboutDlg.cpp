/*
 * Puts an AboutSection into the box's body and fills its two labels from the running program's own
 * file name and version.
 */
#include "AboutDlg.h"

#include "AboutSection.h"
#include "connection/CommonUtil.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>

AboutDlg::AboutDlg(QWidget *parent)
    : LTBox(parent)
{
    m_section = new AboutSection(ui.body);
    setBody(m_section);
    setTitle(QStringLiteral("关于"));
    ui.foot->hide();
    setBoxSize(360, 400);
    // fileName() drops the directory, so renaming the executable changes the shown name.
    m_section->ui.blassistant->setText(QFileInfo(QCoreApplication::applicationFilePath()).fileName());
    m_section->ui.blassistantver->setText(CommonUtil::appVersion());
}

AboutDlg::~AboutDlg() = default;
