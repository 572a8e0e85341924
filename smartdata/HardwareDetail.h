#pragma once

#include "dataaccess/HardwareRecord.h"

#include <QNetworkReply>
#include <QWidget>

#include <memory>

class CPUAnalyse;
class HardwareRankBase;
class VideoCardAnalyse;
class WebFormPost;

namespace Ui {
class HardwareDetail;
}

// One machine's rankings: its CPU and graphics card against the web rank
// service's lists, under two tab labels. The query runs in the background;
// a query for another machine replaces one under way, whose reply is dropped.
class HardwareDetail : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kRankTimeoutMs = 15000;

    explicit HardwareDetail(QWidget *parent = nullptr);
    ~HardwareDetail() override;

    // Empties both views, asks the rank service for the machine's parts and
    // selects the CPU tab. A name that gives no query text is told in a tip.
    void setMachine(std::shared_ptr<const HardwareRecord> machine);

    std::shared_ptr<const HardwareRecord> machine() const { return m_machine; }
    CPUAnalyse *cpuView() const { return m_cpu; }
    VideoCardAnalyse *videoCardView() const { return m_videoCard; }
    WebFormPost *rankPost() const { return m_post; }
    int currentTab() const;

signals:
    // A view's back button was clicked.
    void backToMachineList();

private slots:
    void onClickedCpu();
    void onClickedVCard();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void queryRanks();
    void postRankQuery(const QString &cpu, const QString &gpu);
    void dispatchRankReply(QNetworkReply::NetworkError error, const QByteArray &body);
    void selectTab(int index);
    QList<HardwareRankBase *> views() const;

    Ui::HardwareDetail *ui;
    std::shared_ptr<const HardwareRecord> m_machine;
    CPUAnalyse *m_cpu;
    VideoCardAnalyse *m_videoCard;
    WebFormPost *m_post;
};
