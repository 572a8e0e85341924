#pragma once

#include "OnlineHistory.h"

#include <QDate>
#include <QFuture>
#include <QNetworkReply>
#include <QPointF>
#include <QVector>
#include <QWidget>
#include <QtCharts/QChartGlobal>

#include <functional>

class MaxOnlineQuery;
class MyChart;
class QLabel;
class WebFormPost;

QT_CHARTS_BEGIN_NAMESPACE
class QCategoryAxis;
class QChartView;
class QLineSeries;
class QScatterSeries;
class QSplineSeries;
class QValueAxis;
QT_CHARTS_END_NAMESPACE

namespace Ui {
class OccupancyAnalyse;
}

// The online tab of the smart-data page: machines online now (from every pass
// of the client-data worker), today's maximum (management service) and the
// 30-day history chart (web statistics service). The requests run in the
// background; a request still under way when the next pass comes makes that
// pass skip it. A history reply is read on a pool thread (however long, it
// yields the window's days only); a reply equal to the last one is not read
// again, and a history equal to the one drawn is not drawn again. A reply
// that cannot be read keeps the chart, as a failed request does; a readable
// one with no days of the window empties it. The read's history comes back
// under a lock of ours (ReadResult); a read overtaken by a newer reply is
// dropped.
class OccupancyAnalyse : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kHistoryTimeoutMs = 10000;

    explicit OccupancyAnalyse(QWidget *parent = nullptr);
    ~OccupancyAnalyse() override;

    // Where the cafe's user id comes from (the login's "userid" option); set
    // once by the program before the page is built.
    static void setUserIdSource(std::function<QString()> source);
    // Today's date for the chart's axis; the local date unless a test sets one.
    static void setTodayForTest(std::function<QDate()> today);
    // Run on the reading thread before each history reply is read.
    static void setReadHookForTest(std::function<void()> hook);

    QVector<OnlinePoint> points() const { return m_points; }
    int maximum() const { return m_maximum; }
    int axisMaximum() const { return int(m_yAxisMax); }
    QDate axisStartDate() const { return m_axisStart; }
    QtCharts::QChartView *chartView() const { return m_chartView; }
    MyChart *chart() const { return m_chart; }
    QLabel *tip() const { return m_tip; }
    WebFormPost *historyPost() const { return m_historyPost; }
    // History replies handled (read, or found equal to the last), and draws.
    int historyReplies() const { return m_historyReplies; }
    int historyDraws() const { return m_historyDraws; }
    // A reply is being read, or its reading is yet to be shown or dropped.
    bool isReadingHistory() const { return m_historyReadsRunning > 0; }

private slots:
    void initChart();
    void bulidChart();
    void updateStat(int curNumOfOnline);
    void slotPointHoverd(QPointF point, bool state);
    void slotEnter(QPointF pt);
    void slotMove(QPointF pt);
    void slotLeave(QPointF pt);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void readStatUrl();
    void queryHistory();
    void parseHistory(QNetworkReply::NetworkError error, const QByteArray &body);
    void historyRead(quint64 generation, const onlinehistory::History &history);
    void showMaximum(int count);
    void buildDateAxis();
    void buildYAxis();
    void drawHistory();
    // Marks the day of the history's point `index` at the axis value's x.
    void markPoint(int index, QPointF value);
    void showTip(bool show, QPointF value, int index = -1);

    Ui::OccupancyAnalyse *ui;
    QString m_statUrl;
    QVector<OnlinePoint> m_points;
    int m_maximum = -1;

    QDate m_axisStart;
    qint64 m_yAxisMax = 0;
    QPointF m_lastHover; // chart coordinates of the pointer
    QtCharts::QChartView *m_chartView = nullptr;
    MyChart *m_chart = nullptr; // owned by the view
    QLabel *m_tip = nullptr;
    QtCharts::QSplineSeries *m_line = nullptr;
    QtCharts::QScatterSeries *m_dots = nullptr;
    QtCharts::QScatterSeries *m_centres = nullptr;
    QtCharts::QLineSeries *m_marker = nullptr;
    QtCharts::QCategoryAxis *m_dateAxis = nullptr;
    QtCharts::QValueAxis *m_countAxis = nullptr;

    MaxOnlineQuery *m_maxQuery;
    WebFormPost *m_historyPost;
    QFuture<void> m_historyRead;     // the latest read, waited for on destruction
    quint64 m_historyGeneration = 0; // of the latest read; an earlier one is stale
    int m_historyReadsRunning = 0;
    QByteArray m_lastBody; // of the last reply read, with the window it was read for
    QDate m_lastBodyStart;
    QString m_lastProblem; // why it could not be read; empty when it was
    int m_historyReplies = 0;
    int m_historyDraws = 0;
};
