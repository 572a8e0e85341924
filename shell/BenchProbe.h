#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QSet>
#include <QTimer>

class QAbstractItemModel;
class QTabWidget;
class QWidget;

// The figures bench/scale reads from inside the program, on stderr, each line
// "bench probe: ...": when the main window showed and when the game list held
// its rows (wall-clock milliseconds), the longest GUI stall until then and for
// a settling time after, then the longest stall while every page and every
// tab is visited in turn, ending on the game-download page.
//
// The stall that holds the main window's first paint is told apart: until then
// there is no window to answer, and the cost is the window's first appearance
// (its buffer, fonts and pictures), not the pages' filling.
//
// A stall is measured by a heartbeat timer on the GUI thread: the longest gap
// between two beats less the beat's interval, with the GUI thread's own CPU
// time in it (the rest it waited: for a lock, the display or a loaded machine). The heartbeat runs only while
// something is measured, so that the idle figure after the visit sees none of it.
class BenchProbe : public QObject
{
    Q_OBJECT
public:
    static constexpr int kBeatMs = 5;
    static constexpr int kSettleMs = 6000; // past the next refresh of the filled list
    static constexpr int kPageMs = 1500;   // a page's or tab's own loading once shown
    static constexpr int kFillLimitMs = 180000;

    // Child of window; starts at once. filledRows: the rows of the game list that
    // count as filled.
    BenchProbe(QWidget *window, int filledRows);

    // With BL_BENCH_PROBE set to a number of rows, starts a probe on window.
    // Null otherwise.
    static BenchProbe *startFromEnvironment(QWidget *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void checkFilled();
    void settled();
    void nextVisit();
    void beat();
    void startStallWindow();
    qint64 longestStall() const;
    QString stallText() const;
    static qint64 threadCpuMs();
    static void report(const QString &line);

    QPointer<QWidget> m_window;
    QPointer<QAbstractItemModel> m_games;
    int m_filledRows;
    bool m_filled = false;
    QTimer m_beat;
    QElapsedTimer m_sinceBeat;
    qint64 m_longestGap = 0;
    qint64 m_longestGapCpu = 0; // of it, the GUI thread's own CPU time
    qint64 m_longestGapEnd = 0; // ms after the window was shown
    qint64 m_beatCpu = 0;
    bool m_painting = false;     // the window's first paint began since the last beat
    bool m_firstPainted = false; // and its beat has come
    QElapsedTimer m_sinceShown;
    int m_page = 0;
    QSet<QPair<QTabWidget *, int>> m_visitedTabs;
};
