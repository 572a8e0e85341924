#include "PlaceholderPage.h"

#include "widgets/CImageLabel.h"

#include <QLabel>
#include <QVBoxLayout>

PlaceholderPage::PlaceholderPage(const QString &pageName, const QString &title, QWidget *parent)
    : PageBase(parent)
{
    setObjectName(pageName);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 12, 20, 20);
    layout->setSpacing(8);

    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("pageTitle"));
    m_title->setTextFormat(Qt::PlainText);
    m_title->setText(title);
    m_title->setStyleSheet(QStringLiteral("font:16px \"Microsoft YaHei\";color:rgb(73, 73, 73);"));
    layout->addWidget(m_title);

    m_hint = new CImageLabel(this);
    m_hint->setObjectName(QStringLiteral("hintLable"));
    m_hint->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Stretch 1 against the title's 0 gives this label the height left over.
    layout->addWidget(m_hint, 1);
}

QString PlaceholderPage::title() const
{
    return m_title->text();
}
