#pragma once

#include "widgets/PageBase.h"

#include <memory>

namespace Ui {
class AdRadarPage;
}

class ADDesktop;
class ADPageHijacking;
class ADWnd;

// The ad radar page "网络广告查看": the security centre's log of suspected
// advertising on the client machines, in three tabs on a stack. Only the
// desktop-icon tab has data (and a log thread, which runs as long as the
// page); the page starts on it, with the navigation panel and the back
// button hidden.
class AdRadarPage : public PageBase
{
    Q_OBJECT
public:
    explicit AdRadarPage(QWidget *parent = nullptr);
    ~AdRadarPage() override;

    bool eventFilter(QObject *watched, QEvent *event) override;

    ADDesktop *desktop() const { return m_desktop; }
    ADWnd *windowTab() const { return m_wnd; }
    ADPageHijacking *hijackingTab() const { return m_hijacking; }

protected slots:
    void onAdToolBtnDesktop();
    void onAdPageHijacking();
    void onAdWnd();
    void onBack();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void init();
    void showTab(int index);

    std::unique_ptr<Ui::AdRadarPage> ui;
    ADDesktop *m_desktop = nullptr;
    ADWnd *m_wnd = nullptr;
    ADPageHijacking *m_hijacking = nullptr;
};
