/*
 * Shows the cafe's machines online: the current count, the day's maximum and a chart of past days.
 * Each new count from ClientDataThObj sets off a query for the maximum and a post for the history.
 * A history reply is parsed through startRead, and its result is drawn if it is the newest, has no
 * problem and differs from what is shown. The axes, the line and its dots are all drawn from
 * m_points, m_maximum and m_axisStart, and the hover slots find the day to mark by its index in
 * that same list.
 */
#include "OccupancyAnalyse.h"
#include "ui_OccupancyAnalyse.h"

#include "HistoryChartMath.h"
#include "MaxOnlineQuery.h"
#include "ReadResult.h"
#include "WebFormPost.h"
#include "WebHost.h"
#include "WebReplyLog.h"

#include "dataaccess/ClientDataThObj.h"
#include "widgets/MyChart.h"

#include <QLabel>
#include <QResizeEvent>
#include <QtCharts/QCategoryAxis>
#include <QtCharts/QChartView>
#include <QtCharts/QLineSeries>
#include <QtCharts/QScatterSeries>
#include <QtCharts/QSplineSeries>
#include <QtCharts/QValueAxis>

QT_CHARTS_USE_NAMESPACE

namespace {

std::function<QString()> &userIdSource()
{
    // A local static is built at the first call, so the source can be set before any widget exists
    // and whatever the order in which other statics are initialised.
    static std::function<QString()> source;
    return source;
}

std::function<QDate()> &todaySource()
{
    static std::function<QDate()> today;
    return today;
}

QDate today()
{
    // An empty function, also one set later, brings back the system date.
    return todaySource() ? todaySource()() : QDate::currentDate();
}

std::function<void()> &readHook()
{
    static std::function<void()> hook;
    return hook;
}

const QColor kLineColour(21, 100, 255);

} // namespace

void OccupancyAnalyse::setUserIdSource(std::function<QString()> source)
{
    userIdSource() = std::move(source);
}

void OccupancyAnalyse::setTodayForTest(std::function<QDate()> today)
{
    todaySource() = std::move(today);
}

void OccupancyAnalyse::setReadHookForTest(std::function<void()> hook)
{
    readHook() = std::move(hook);
}

OccupancyAnalyse::OccupancyAnalyse(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::OccupancyAnalyse)
    , m_maxQuery(new MaxOnlineQuery(this))
    , m_historyPost(new WebFormPost(WebFormPost::Policy::SkipWhileBusy, this))
{
    // The order matters: initChart places the view in widgets that setupUi makes, and bulidChart
    // fills the chart that initChart makes. The count signal is connected last, when all that
    // updateStat leads to is in place.
    ui->setupUi(this);
    m_historyPost->setTimeout(kHistoryTimeoutMs);
    connect(m_historyPost, &WebFormPost::finished, this, &OccupancyAnalyse::parseHistory);
    connect(m_maxQuery, &MaxOnlineQuery::answered, this, [this](int count, const QString &) { showMaximum(count); });
    readStatUrl();
    initChart();
    bulidChart();
    m_chartView->setTransformationAnchor(QGraphicsView::AnchorUnderMouse);
    m_chartView->setResizeAnchor(QGraphicsView::AnchorUnderMouse);
    connect(ClientDataThObj::instance(), &ClientDataThObj::client_online_num_flush, this,
            &OccupancyAnalyse::updateStat);
}

OccupancyAnalyse::~OccupancyAnalyse()
{
    // Blocks until the read held in m_historyRead ends. The job works on its own copies and
    // touches no member of this widget.
    m_historyRead.waitForFinished();
    delete ui;
}

void OccupancyAnalyse::readStatUrl()
{
    m_statUrl = webhost::url(ConfigKey::WebServer, QStringLiteral("/netbar?"));
}

void OccupancyAnalyse::updateStat(int curNumOfOnline)
{
    ui->label_cur_online_num->setText(QString::number(curNumOfOnline));
    // The answer to the request is ignored: if a query is still under way this one is skipped, and
    // the next count asks again.
    m_maxQuery->request();
    queryHistory();
}

void OccupancyAnalyse::showMaximum(int count)
{
    // A negative count means that the query failed, and the label then keeps the last good number;
    // 0 is a valid count and is shown.
    if (count >= 0)
        ui->label_max_online_num->setText(QString::number(count));
}

void OccupancyAnalyse::queryHistory()
{
    if (isReadingHistory())
        return; // the last reply is still being read: this pass skips its turn
    // Asked for at each post, so a changed id takes effect with the next request.
    const QString userId = userIdSource() ? userIdSource()() : QString();
    m_historyPost->post(m_statUrl, onlinehistory::requestBody(userId));
}

void OccupancyAnalyse::parseHistory(QNetworkReply::NetworkError error, const QByteArray &body)
{
    // Returns before m_lastBody is touched, so a good reply after a failure is still compared with
    // the last good one.
    if (error != QNetworkReply::NoError)
        return;
    const QDate start = historychart::axisStart(today());
    // Equal bytes are not enough: once the date moves the axis start, the same reply has to be
    // read again for the new range of days.
    if (body == m_lastBody && start == m_lastBodyStart) {
        ++m_historyReplies; // the same reply for the same days: nothing to read or draw
        WebReplyLog::replyRead(m_historyPost->url(), m_lastProblem);
        return;
    }
    m_lastBody = body;
    m_lastBodyStart = start;
    // Copied here so that the job never reads the static, which setReadHookForTest may change
    // meanwhile.
    const std::function<void()> hook = readHook();
    // The read carries its own number; historyRead compares it with the newest one to tell a
    // result that has been overtaken.
    const quint64 generation = ++m_historyGeneration;
    // Raised before the start and lowered in the result function ahead of every early return of
    // historyRead, so that overtaken and problem results are counted down too.
    ++m_historyReadsRunning;
    m_historyRead = startRead(
        this,
        [body, start, hook] {
            if (hook)
                hook();
            return onlinehistory::parse(body, start, historychart::kAxisDays);
        },
        [this, generation, url = m_historyPost->url()](const onlinehistory::History &history) {
            --m_historyReadsRunning;
            WebReplyLog::replyRead(url, history.problem);
            historyRead(generation, history);
        });
}

void OccupancyAnalyse::historyRead(quint64 generation, const onlinehistory::History &history)
{
    // If reads 4 and 5 were started, the member stands at 5 when read 4 ends, and its result is
    // dropped without being counted in m_historyReplies.
    if (generation != m_historyGeneration)
        return; // a newer reply's read replaces this one
    ++m_historyReplies;
    // Kept for parseHistory, which logs it again when the same reply comes for the same days.
    m_lastProblem = history.problem;
    if (!history.problem.isEmpty())
        return; // says nothing of the days: the chart keeps them, as after a failed request
    // The axis start is part of the test because equal points still have to move when the axis
    // begins on another day.
    if (m_lastBodyStart == m_axisStart && history.maximum == m_maximum && history.points == m_points)
        return; // what is drawn already
    m_points = history.points;
    m_maximum = history.maximum;
    drawHistory();
}

void OccupancyAnalyse::initChart()
{
    // A child of this widget and not of the chart view, which is why showTip converts the
    // pointer's position and raises the label.
    m_tip = new QLabel(this);
    m_tip->setObjectName(QStringLiteral("tip"));
    QFont tipFont = m_tip->font();
    tipFont.setLetterSpacing(QFont::PercentageSpacing, 120);
    m_tip->setFont(tipFont);
    m_tip->setStyleSheet(QStringLiteral("QLabel{color:white;font-weight:bold;font-size:12px;"
                                        "font-family:Microsoft Yahei;background-color:rgba(0,0,0,200);"
                                        "border-radius:4px;}"));
    // The fixed size lets showTip place the label from its width and height without waiting for a
    // layout.
    m_tip->setFixedSize(120, 40);
    m_tip->setAlignment(Qt::AlignCenter);
    m_tip->setTextFormat(Qt::PlainText);
    m_tip->hide();

    m_chart = new MyChart;
    m_chart->setBackgroundVisible(false);
    // The view takes ownership of the chart, which was made without a parent.
    m_chartView = new QChartView(m_chart, ui->scrollAreaWidgetContents);
    m_chartView->resize(ui->scrollAreaWidgetContents->size());
    m_chartView->setRenderHint(QPainter::Antialiasing);
    m_chartView->setContentsMargins(20, 10, 20, 10);
    m_chart->setTitle(QStringLiteral("历史在线统计(0日)"));
    m_chart->legend()->hide();
    ui->horizontalLayout_2->addWidget(m_chartView);
    m_chartView->setMouseTracking(true);
    // A graphics item gets no hover events until it accepts them.
    m_chart->setAcceptHoverEvents(true);
    connect(m_chart, &MyChart::hoverEnter, this, &OccupancyAnalyse::slotEnter);
    connect(m_chart, &MyChart::hoverMove, this, &OccupancyAnalyse::slotMove);
    connect(m_chart, &MyChart::hoverLeave, this, &OccupancyAnalyse::slotLeave);
}

void OccupancyAnalyse::bulidChart()
{
    // The series and the date axis are made here once; later draws replace the points, the labels
    // and the count axis.
    m_chart->removeAllSeries();

    m_line = new QSplineSeries;
    m_line->setObjectName(QStringLiteral("historyLine"));
    m_line->setPen(QPen(QBrush(kLineColour), 2, Qt::SolidLine));

    m_dots = new QScatterSeries;
    m_dots->setObjectName(QStringLiteral("historyDots"));
    m_dots->setMarkerShape(QScatterSeries::MarkerShapeCircle);
    m_dots->setMarkerSize(6);
    m_dots->setColor(kLineColour);
    m_dots->setBrush(QBrush(kLineColour, Qt::SolidPattern));
    m_dots->setBorderColor(kLineColour); // the theme's border would be white

    // White discs of size 4 over blue dots of size 6 leave a blue ring 1 wide, so each day looks
    // like a hollow circle.
    m_centres = new QScatterSeries;
    m_centres->setObjectName(QStringLiteral("dotCentres"));
    m_centres->setMarkerShape(QScatterSeries::MarkerShapeCircle);
    m_centres->setMarkerSize(4);
    m_centres->setColor(Qt::white);
    m_centres->setBrush(QBrush(Qt::white, Qt::SolidPattern));
    m_centres->setBorderColor(Qt::white);

    m_marker = new QLineSeries;
    m_marker->setObjectName(QStringLiteral("markerLine"));
    m_marker->setPen(QPen(QBrush(Qt::black), 1, Qt::SolidLine));

    connect(m_dots, &QScatterSeries::hovered, this, &OccupancyAnalyse::slotPointHoverd);
    // The disc covers the middle of the dot, so both series have to report hovering for the hand
    // cursor to show over the whole circle.
    connect(m_centres, &QScatterSeries::hovered, this, &OccupancyAnalyse::slotPointHoverd);
    m_marker->hide();
    // The dots go in before their centres, so that the white discs are painted over the blue ones.
    for (QAbstractSeries *series : {static_cast<QAbstractSeries *>(m_line), static_cast<QAbstractSeries *>(m_dots),
                                    static_cast<QAbstractSeries *>(m_centres), static_cast<QAbstractSeries *>(m_marker)})
        m_chart->addSeries(series);

    m_dateAxis = new QCategoryAxis;
    m_dateAxis->setTitleText(QStringLiteral("日期"));
    m_dateAxis->setGridLineVisible(true);
    m_dateAxis->setLabelFormat(QStringLiteral("%s"));
    // One unit a day, with the first day at 0; the labels stand on these values and not between
    // them.
    m_dateAxis->setRange(0, historychart::kAxisDays - 1);
    m_dateAxis->setStartValue(0);
    m_dateAxis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    m_chart->addAxis(m_dateAxis, Qt::AlignBottom);
    // A series can attach to an axis only when both already belong to the chart, hence series
    // first, then the axis, then this.
    for (QAbstractSeries *series : m_chart->series())
        series->attachAxis(m_dateAxis);
    buildDateAxis();
    buildYAxis();
}

void OccupancyAnalyse::buildDateAxis()
{
    // Worked out at every draw: a program that runs past midnight moves on.
    const QDate start = historychart::axisStart(today());
    if (start == m_axisStart)
        return;
    m_axisStart = start;
    // The old labels have to go first: QCategoryAxis refuses a label it already has, and an end
    // value that is not above its last one.
    const QStringList old = m_dateAxis->categoriesLabels();
    for (const QString &label : old)
        m_dateAxis->remove(label);
    const auto labels = historychart::dateLabels(start);
    // The pair holds the position first and the text second, the reverse of what append takes.
    for (const auto &label : labels)
        m_dateAxis->append(label.second, label.first);
}

void OccupancyAnalyse::buildYAxis()
{
    // Null at the first build. Later, removeAxis hands ownership back to the caller, so the old
    // axis has to be deleted here.
    if (m_countAxis) {
        m_chart->removeAxis(m_countAxis);
        delete m_countAxis;
    }
    const historychart::CountAxis axis = historychart::countAxis(m_maximum);
    // Kept because slotEnter checks the pointer against it and markPoint draws the marker line up
    // to it.
    m_yAxisMax = axis.max;
    m_countAxis = new QValueAxis;
    m_countAxis->setRange(0, qreal(axis.max));
    m_countAxis->setTickCount(axis.ticks);
    m_countAxis->setLabelFormat(QStringLiteral("%d"));
    m_countAxis->setMinorTickCount(0);
    m_countAxis->setGridLineVisible(true);
    m_countAxis->setMinorGridLineVisible(true);
    m_countAxis->setGridLinePen(QPen(QBrush(QColor(231, 238, 251)), 2, Qt::DotLine));
    m_chart->addAxis(m_countAxis, Qt::AlignLeft);
    // The marker line needs the new axis as well, or its height would no longer match the scale of
    // the dots.
    for (QAbstractSeries *series : m_chart->series())
        series->attachAxis(m_countAxis);
}

void OccupancyAnalyse::drawHistory()
{
    ++m_historyDraws;
    // Has to come before the points are placed, as dayPosition counts from m_axisStart, which this
    // may move.
    buildDateAxis();
    buildYAxis();
    m_chart->setTitle(QStringLiteral("历史在线统计(%1日)").arg(m_points.size()));
    QVector<QPointF> values;
    values.reserve(m_points.size());
    // One value for each entry of m_points, in the same order, so an index into the line's points
    // is also an index into m_points; showTip relies on this.
    for (const OnlinePoint &point : qAsConst(m_points))
        values.append(QPointF(historychart::dayPosition(m_axisStart, point.date), point.num));
    // The points are the axis's days only, at most one each.
    m_line->replace(values);
    m_dots->replace(values);
    m_centres->replace(values);
}

void OccupancyAnalyse::slotEnter(QPointF pt)
{
    const QVector<QPointF> points = m_line->pointsVector();
    if (points.isEmpty())
        return;
    const QPointF value = m_chart->mapToValue(pt, m_line);
    // Entering outside these bounds marks nothing and leaves m_lastHover as it was.
    if (value.x() < 0 || value.x() > points.size() || value.y() < 0 || value.y() > m_yAxisMax)
        return;
    const int index = historychart::pointOnEnter(points, value.x());
    // Set before markPoint, because showTip places the tip from it.
    m_lastHover = pt;
    if (index >= 0)
        markPoint(index, value);
}

void OccupancyAnalyse::slotMove(QPointF pt)
{
    const QVector<QPointF> points = m_line->pointsVector();
    const QPointF value = m_chart->mapToValue(pt, m_line);
    const int index = historychart::pointOnMove(points, value.x());
    m_lastHover = pt;
    // The marker snaps to the day: with the pointer at 3.2 and the chosen point at 3, the line
    // stands at 3. In slotEnter it stands at the pointer itself. A negative index leaves the
    // earlier mark in place.
    if (index >= 0)
        markPoint(index, QPointF(points[index].x(), value.y()));
}

void OccupancyAnalyse::slotLeave(QPointF)
{
    m_marker->clear();
    m_marker->hide();
    showTip(false, QPointF());
}

void OccupancyAnalyse::slotPointHoverd(QPointF, bool state)
{
    setCursor(state ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void OccupancyAnalyse::markPoint(int index, QPointF value)
{
    // Without the clear, the line would run on from the last marked day. For x 3 and an axis
    // maximum of 50 it goes from (3, 50) down to (3, 0).
    m_marker->clear();
    m_marker->append(value.x(), qreal(m_yAxisMax));
    m_marker->append(value.x(), 0);
    m_marker->show();
    showTip(true, value, index);
}

void OccupancyAnalyse::showTip(bool show, QPointF value, int index)
{
    if (!show) {
        m_tip->hide();
        return;
    }
    // The tip names the day whose point is marked, not a list position.
    if (index < 0 || index >= m_points.size() || value.x() < 0)
        return;
    // The index came from the line's points; the check above keeps it inside m_points and leaves
    // the tip as it was otherwise.
    const OnlinePoint &point = m_points[index];
    m_tip->setText(QStringLiteral("%1\n 在线人数:%2").arg(point.date).arg(point.num));
    // The pointer where the chart saw it, in this widget's coordinates.
    const QPoint inView = m_chartView->mapFromScene(m_chart->mapToScene(m_lastHover));
    // mapFromScene gives viewport coordinates, so the way to this widget starts at the viewport
    // and not at the view.
    const QPoint cursor = m_chartView->viewport()->mapTo(this, inView);
    m_tip->move(historychart::tipLeft(cursor.x(), m_tip->width(), value.x()),
                historychart::tipTop(cursor.y(), m_tip->height()));
    m_tip->show();
    // Lifts the tip above the chart view, which would otherwise be able to cover it.
    m_tip->raise();
}

void OccupancyAnalyse::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The test covers a resize that comes before initChart has made the view.
    if (m_chartView)
        m_chartView->resize(ui->scrollAreaWidgetContents->size());
}
