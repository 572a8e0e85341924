#pragma once

#include "widgets/PageBase.h"

class CImageLabel;
class QLabel;

// Stands in for a page whose subsystem is not built in yet: the white page
// base with the page's title and the empty-table picture ("hintLable").
// The object name is the name of the page it stands for.
class PlaceholderPage : public PageBase
{
    Q_OBJECT
public:
    PlaceholderPage(const QString &pageName, const QString &title, QWidget *parent = nullptr);

    QString title() const;

private:
    QLabel *m_title = nullptr;
    CImageLabel *m_hint = nullptr;
};
