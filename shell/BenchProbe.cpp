/*
 * Times the gaps between beats of a timer on the GUI thread while it walks the window through its
 * tabs and pages. The constructor starts the beat; a change of the game list's model leads to
 * checkFilled and, after a settling time, to settled, which prints the first figure, starts a new
 * measurement and calls nextVisit. nextVisit re-arms itself by single-shot timers until the pages
 * are through, then stops the beat and prints the second figure. Both figures come from the gap
 * that beat keeps in the members.
 */
#include "BenchProbe.h"

#include "DemoShots.h"

#include "gamedownload/page/CShowPageModel.h"
#include "gamedownload/page/SrcShowPage.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QEvent>
#include <QTabWidget>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <ctime>

BenchProbe::BenchProbe(QWidget *window, int filledRows)
    : QObject(window)
    , m_window(window)
    , m_filledRows(filledRows)
{
    m_sinceShown.start();
    report(QStringLiteral("window shown at %1").arg(QDateTime::currentMSecsSinceEpoch()));
    if (auto *page = window->findChild<SrcShowPage *>())
        m_games = page->model();
    if (!m_games) {
        report(QStringLiteral("failed: no game list"));
        // Neither the beat nor a timer has started yet, so the failure line is the last thing this
        // probe prints.
        return;
    }
    connect(m_games, &QAbstractItemModel::modelReset, this, &BenchProbe::checkFilled, Qt::QueuedConnection);
    connect(m_games, &QAbstractItemModel::layoutChanged, this, &BenchProbe::checkFilled, Qt::QueuedConnection);
    connect(m_games, &QAbstractItemModel::rowsInserted, this, &BenchProbe::checkFilled, Qt::QueuedConnection);
    window->installEventFilter(this);
    m_beat.setTimerType(Qt::PreciseTimer);
    m_beat.setInterval(kBeatMs);
    connect(&m_beat, &QTimer::timeout, this, &BenchProbe::beat);
    startStallWindow();
    // The limit just reports: the connections stay, so a list that fills later still starts the
    // visit.
    QTimer::singleShot(kFillLimitMs, this, [this] {
        if (!m_filled)
            report(QStringLiteral("failed: the game list holds %1 rows, not %2")
                       .arg(m_games ? m_games->rowCount() : 0)
                       .arg(m_filledRows));
    });
}

BenchProbe *BenchProbe::startFromEnvironment(QWidget *window)
{
    bool ok = false;
    const int rows = qEnvironmentVariableIntValue("BL_BENCH_PROBE", &ok);
    // An unset variable and text that is no number both leave ok false; a count of 0 or less means
    // no probe either.
    if (!ok || rows <= 0)
        return nullptr;
    return new BenchProbe(window, rows);
}

void BenchProbe::report(const QString &line)
{
    std::fprintf(stderr, "bench probe: %s\n", qPrintable(line));
    std::fflush(stderr);
}

qint64 BenchProbe::threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

void BenchProbe::startStallWindow()
{
    m_longestGap = 0;
    m_longestGapCpu = 0;
    m_longestGapEnd = 0;
    // The clock and the CPU reading must be taken together, since beat subtracts both over the
    // same stretch.
    m_sinceBeat.start();
    m_beatCpu = threadCpuMs();
    m_beat.start();
}

bool BenchProbe::eventFilter(QObject *watched, QEvent *event)
{
    // The filter sees the event before the window paints, and no beat can run until the painting
    // is over, so the next beat's gap contains it.
    if (watched == m_window && !m_firstPainted && event->type() == QEvent::Paint)
        m_painting = true;
    return QObject::eventFilter(watched, event);
}

void BenchProbe::beat()
{
    // restart() returns the time since the last beat and begins the next gap in one step. A gap of
    // 120 ms with a 5 ms interval is a stall of 115 ms.
    const qint64 gap = m_sinceBeat.restart();
    const qint64 cpu = threadCpuMs();
    if (m_painting && !m_firstPainted) {
        m_firstPainted = true;
        report(QStringLiteral("main window's first paint %1 ms (%2 ms on the GUI thread's CPU, ended %3 ms after the "
                              "window)")
                   .arg(std::max<qint64>(gap - kBeatMs, 0))
                   .arg(cpu - m_beatCpu)
                   .arg(m_sinceShown.elapsed()));
    } else if (gap > m_longestGap) {
        // The first paint's gap went into the other branch, so it does not enter the longest
        // stall.
        m_longestGap = gap;
        m_longestGapCpu = cpu - m_beatCpu;
        m_longestGapEnd = m_sinceShown.elapsed();
    }
    // Taken after both branches, or the next gap would be charged with this one's CPU time.
    m_beatCpu = cpu;
}

QString BenchProbe::stallText() const
{
    // Where it ended tells which work it was.
    return QStringLiteral("%1 ms (%2 ms on the GUI thread's CPU, ended %3 ms after the window)")
        .arg(longestStall())
        .arg(m_longestGapCpu)
        .arg(m_longestGapEnd);
}

qint64 BenchProbe::longestStall() const
{
    // The gap still open counts too.
    return std::max<qint64>(std::max(m_longestGap, m_sinceBeat.elapsed()) - kBeatMs, 0);
}

void BenchProbe::checkFilled()
{
    // Queued after the model's change: the fill's own work is over.
    if (m_filled || !m_games || m_games->rowCount() < m_filledRows)
        return;
    // Later changes of the model return above, so the visit starts once.
    m_filled = true;
    report(QStringLiteral("game list filled at %1 (%2 ms after the window, %3 rows)")
               .arg(QDateTime::currentMSecsSinceEpoch())
               .arg(m_sinceShown.elapsed())
               .arg(m_games->rowCount()));
    QTimer::singleShot(kSettleMs, this, &BenchProbe::settled);
}

void BenchProbe::settled()
{
    report(QStringLiteral("longest stall while the pages fill ") + stallText());
    startStallWindow();
    // nextVisit counts up before it clicks, so -1 makes the first page index 0.
    m_page = -1;
    nextVisit();
}

void BenchProbe::nextVisit()
{
    if (!m_window)
        return;
    // The next tab not yet seen on the page shown, else the next page.
    for (QTabWidget *tabs : m_window->findChildren<QTabWidget *>()) {
        if (!tabs->isVisible())
            continue;
        // The tab already in front counts as seen. Tab widgets on hidden pages are skipped above
        // and get their turn once their page shows.
        m_visitedTabs.insert({tabs, tabs->currentIndex()});
        for (int i = 0; i < tabs->count(); ++i) {
            if (m_visitedTabs.contains({tabs, i}))
                continue;
            m_visitedTabs.insert({tabs, i});
            tabs->setCurrentIndex(i);
            QTimer::singleShot(kPageMs, this, &BenchProbe::nextVisit);
            return;
        }
    }
    const QVector<DemoShots::Page> pages = DemoShots::pages();
    ++m_page;
    // With 4 pages, m_page 0 to 3 click the pages in order and re-arm the timer; at 4 the first
    // page is clicked again and the visit ends.
    const int page = m_page < pages.size() ? m_page : 0;
    auto *button = m_window->findChild<QAbstractButton *>(pages[page].button);
    if (!button) {
        report(QStringLiteral("failed: no button %1").arg(pages[page].button));
        return;
    }
    button->click();
    if (m_page < pages.size()) {
        QTimer::singleShot(kPageMs, this, &BenchProbe::nextVisit);
        return;
    }
    m_beat.stop();
    report(QStringLiteral("longest stall while visiting the pages ") + stallText());
    report(QStringLiteral("pages visited"));
}
