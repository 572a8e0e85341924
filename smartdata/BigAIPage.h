#pragma once

#include "widgets/PageBase.h"

namespace Ui {
class BigAIPage;
}

// The smart-data page, page 1 of the main window: a tab widget holding the
// online statistics, the hot games and the client hardware. The tabs connect
// themselves to their sources and refresh whichever tab is shown.
class BigAIPage : public PageBase
{
    Q_OBJECT
public:
    explicit BigAIPage(QWidget *parent = nullptr);
    ~BigAIPage() override;

private:
    Ui::BigAIPage *ui;
};
