// The game-download page with 20 000 games, offscreen: a search keystroke
// through to the updated model, a header-click sort, painting the visible
// rows, the first fill of an empty page and a refresh that keeps a selection
// of 1000 rows. Each is a stretch of work on the GUI thread: the stall goal
// (30 ms) is its target, a frame (16 ms) the painting's. The fill and the
// refresh build their rows on a worker: their target is the GUI thread's CPU
// time (the benchmark's CPU time is its own thread's).
#include "gamedownload/data/SrcMgr.h"
#include "gamedownload/page/CShowPageModel.h"
#include "gamedownload/page/SrcShowPage.h"
#include "RatioReport.h"
#include "resources/BlResources.h"
#include "widgets/VnAbstractTableView.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPainter>

#include <memory>

namespace {

constexpr int kGames = 20000;

const char16_t *const kSyllables[] = {u"英雄", u"联盟", u"穿越", u"火线", u"梦幻", u"西游", u"传奇", u"王者",
                                      u"荣耀", u"地下", u"城与", u"勇士", u"魔兽", u"世界", u"天涯", u"明月"};
const char *const kInitials[] = {"yx", "lm", "cy", "hx", "mh", "xy", "cq", "wz",
                                 "ry", "dx", "cy", "ys", "ms", "sj", "ty", "my"};

// A picture of kGames listed games in 8 categories, every tenth in the P2P queue.
SrcData picture()
{
    SrcData data;
    for (quint32 c = 0; c < 8; ++c)
        data.types.insert(100 + c, {100 + c, QStringLiteral("类别%1").arg(c), true, 0, 0, 0, 0, 0});
    for (quint32 i = 0; i < kGames; ++i) {
        GameRecord g;
        g.gid = 20000 + i;
        g.cid = 100 + i % 8;
        const int a = int(i % 16), b = int(i / 16 % 16);
        g.gname = QString::fromUtf16(kSyllables[a]) + QString::fromUtf16(kSyllables[b]) + QString::number(i);
        g.nameInitials = QLatin1String(kInitials[a]) + QLatin1String(kInitials[b]) + QString::number(i);
        g.galias = QStringLiteral("Game %1").arg(i);
        g.gsize = quint64(i % 997) * 7340032 + i;
        g.idcclick = (i * 7919) % 100000;
        g.categoryShown = true;
        g.localState = i % 10 == 0 ? GameRecord::kQueued : i % 7 == 0 ? GameRecord::kPresent : 0;
        if (g.localState == GameRecord::kQueued) {
            g.task.status = 3;
            g.task.bytestotal = 1000;
            g.task.bytestransferred = i % 1000;
            data.p2pTaskIds.append(g.gid);
        }
        data.games.insert(g.gid, g);
    }
    data.refreshCount = 1;
    return data;
}

// The next refresh as the data holder makes it: the same records (their texts
// shared), the tasks moved on.
SrcData progressed(const SrcData &base, quint32 shift)
{
    SrcData next = base;
    for (quint32 gid : base.p2pTaskIds) {
        TaskRecord &task = next.games[gid].task;
        task.bytestransferred = (task.bytestransferred + shift) % 1000;
    }
    next.refreshCount = base.refreshCount + shift;
    return next;
}

// Until the page shows the holder's latest picture (its rows come from a worker).
void waitForRows(SrcShowPage &page, const SrcMgr &mgr)
{
    const quint64 published = mgr.data().refreshCount;
    while (page.shownRefresh() != published)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

std::unique_ptr<SrcShowPage> makePage(SrcMgr &mgr)
{
    auto page = std::make_unique<SrcShowPage>(&mgr, nullptr, false);
    page->resize(1100, 640);
    page->show();
    return page;
}

struct Page
{
    Page()
    {
        mgr.publishForTest(base);
        page = makePage(mgr);
        page->onUpdateSection();
        waitForRows(*page, mgr);
    }
    const SrcData base = picture();
    SrcMgr mgr;
    std::unique_ptr<SrcShowPage> page;
};

// Made on first use, gone before the application.
std::unique_ptr<Page> g_page;

Page &shared()
{
    if (!g_page)
        g_page = std::make_unique<Page>();
    return *g_page;
}

void BM_FilterKeystroke(benchmark::State &state)
{
    Page &p = shared();
    QLineEdit *search = p.page->findChild<QLineEdit *>(QStringLiteral("soEdit"));
    // Typing "y", "yx", "y", "yx"...: each keystroke a new search over all games.
    int i = 0;
    for (auto _ : state) {
        search->setText(i++ % 2 ? QStringLiteral("yx") : QStringLiteral("y"));
        benchmark::DoNotOptimize(p.page->model()->rowCount());
    }
    state.counters["rows"] = p.page->model()->rowCount();
    search->clear();
}
BENCHMARK(BM_FilterKeystroke)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_HeaderSort(benchmark::State &state)
{
    Page &p = shared();
    QHeaderView *header = p.page->table()->horizontalHeader();
    const int columns[] = {CShowPageModel::Name, CShowPageModel::Size, CShowPageModel::Category,
                           CShowPageModel::Popularity};
    int i = 0;
    for (auto _ : state) {
        header->setSortIndicator(columns[i % 4], i % 8 < 4 ? Qt::AscendingOrder : Qt::DescendingOrder);
        ++i;
    }
    state.counters["rows"] = p.page->model()->rowCount();
    header->setSortIndicator(CShowPageModel::Size, Qt::DescendingOrder);
}
BENCHMARK(BM_HeaderSort)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PaintVisibleRows(benchmark::State &state)
{
    Page &p = shared();
    QWidget *viewport = p.page->table()->viewport();
    QImage image(viewport->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&image);
        viewport->render(&painter);
    }
    state.counters["rows"] = p.page->table()->rowAt(viewport->height() - 1) - p.page->table()->rowAt(0) + 1;
}
BENCHMARK(BM_PaintVisibleRows)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FirstFill(benchmark::State &state)
{
    SrcMgr mgr;
    mgr.publishForTest(picture());
    int rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<SrcShowPage> page = makePage(mgr);
        state.ResumeTiming();
        // The holder tells a new page of its picture (queued).
        waitForRows(*page, mgr);
        QCoreApplication::processEvents(); // the view's layout and first paint
        rows = page->model()->rowCount();
        state.PauseTiming();
        page.reset();
        state.ResumeTiming();
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_FirstFill)->Unit(benchmark::kMillisecond);

void BM_RefreshKeepsSelection(benchmark::State &state)
{
    Page &p = shared();
    CShowPageModel *model = p.page->model();
    QItemSelection selection;
    for (int row = 0; row < 2000; row += 2)
        selection.select(model->index(row, 0), model->index(row, 0));
    p.page->table()->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect
                                                             | QItemSelectionModel::Rows);
    const SrcData next[2] = {progressed(p.base, 1), progressed(p.base, 2)};
    int i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        p.mgr.publishForTest(next[i++ % 2]);
        state.ResumeTiming();
        p.page->onUpdateSection();
        waitForRows(*p.page, p.mgr);
    }
    state.counters["selected"] = p.page->selectedGids().size();
    p.page->table()->clearSelection();
}
BENCHMARK(BM_RefreshKeepsSelection)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    initBlResources();
    using Time = RatioReport::Ratio::Time;
    const int code = RatioReport::runAll(
        argc, argv,
        {
            {"search keystroke, 20 000 games", "BM_FilterKeystroke/real_time", "", "", 30, Time::RealMs},
            {"header-click sort, 20 000 rows", "BM_HeaderSort/real_time", "", "", 30, Time::RealMs},
            {"painting the visible rows", "BM_PaintVisibleRows/real_time", "", "", 16, Time::RealMs},
            {"first fill, GUI thread's CPU", "BM_FirstFill", "", "", 30, Time::CpuMs},
            {"refresh keeping 1000 selected rows, GUI thread's CPU", "BM_RefreshKeepsSelection", "", "", 30,
             Time::CpuMs},
        });
    g_page.reset();
    return code;
}
