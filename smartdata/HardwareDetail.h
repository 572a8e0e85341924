#pragma once

#include "RankQuery.h"

#include "dataaccess/HardwareRecord.h"

#include <QNetworkReply>
#include <QWidget>

#include <functional>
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
// A reply is read on a pool thread (its lists may be long) and shown only if
// nothing newer was asked or answered meanwhile: a read still under way for a
// previous machine, or for an older reply, is left to end and dropped, never
// waited for.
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

    // Run on the reading thread before each rank reply is read.
    static void setReadHookForTest(std::function<void()> hook);

    std::shared_ptr<const HardwareRecord> machine() const { return m_machine; }
    CPUAnalyse *cpuView() const { return m_cpu; }
    VideoCardAnalyse *videoCardView() const { return m_videoCard; }
    WebFormPost *rankPost() const { return m_post; }
    int currentTab() const;
    // A reply is being read, or its reading is yet to be shown or dropped.
    bool isReadingRanks() const { return m_readsRunning > 0; }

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
    void showRankings(quint64 generation, const rankquery::Rankings &rankings);
    void selectTab(int index);
    QList<HardwareRankBase *> views() const;

    Ui::HardwareDetail *ui;
    std::shared_ptr<const HardwareRecord> m_machine;
    CPUAnalyse *m_cpu;
    VideoCardAnalyse *m_videoCard;
    WebFormPost *m_post;
    // Counts what the views wait for: a new machine or a newer reply makes
    // every read started before it stale.
    quint64 m_generation = 0;
    int m_readsRunning = 0;
};
