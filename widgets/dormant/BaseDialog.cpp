/*
 * Builds a frameless dialog with a close button at its top right and carries one int back to the
 * caller. The button only closes the dialog and leaves the int alone, so onGetValue() then still
 * gives the earlier value, or 0 if none was stored.
 */
#include "BaseDialog.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

BaseDialog::BaseDialog(QWidget *parent)
    : FrameLessDialog(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    auto *titleRow = new QHBoxLayout;
    titleRow->addStretch();
    m_closeBtn = new QPushButton(this);
    m_closeBtn->setObjectName(QStringLiteral("closeBtn"));
    m_closeBtn->setFixedSize(30, 30);
    m_closeBtn->setIcon(QIcon(QStringLiteral(":/title/images/title/close.png")));
    titleRow->addWidget(m_closeBtn);
    layout->addLayout(titleRow);
    layout->addStretch();
    connect(m_closeBtn, &QPushButton::clicked, this, &BaseDialog::onCloseWidget);
}

BaseDialog::~BaseDialog() = default;

void BaseDialog::onCloseWidget()
{
    close();
}

void BaseDialog::onCloseWidgetEvent(int value)
{
    // Stored before done(), so that a caller woken by exec() or finished() already reads the new
    // value.
    m_value = value;
    done(0);
}

int BaseDialog::onGetValue()
{
    return m_value;
}

void BaseDialog::setCloseButtonState(bool enable)
{
    m_closeBtn->setEnabled(enable);
}
