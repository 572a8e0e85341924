#pragma once

#include <QWidget>

// The white base of the smart-data, ad-radar and PC-monitor pages.
class PageBase : public QWidget
{
    Q_OBJECT
public:
    explicit PageBase(QWidget *parent = nullptr);
    ~PageBase() override;
};
