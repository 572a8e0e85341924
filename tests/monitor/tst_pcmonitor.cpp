// The PC monitor page: the grid's layout and reloads, the states at the
// 48-hour boundary, the counters, the tip's sides, and the painted cells.
#include "monitor/pcmonitor/PcMonitorGeometry.h"
#include "monitor/pcmonitor/PcMonitorPage.h"
#include "monitor/pcmonitor/PcMonitorPageModel.h"

#include "resources/BlResources.h"
#include "dataaccess/ClientDataThObj.h"
#include "dataaccess/ClientState.h"
#include "widgets/BlAbstractTableView.h"
#include "widgets/CImageLabel.h"
#include "widgets/WidgetAirTipBase.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QtTest>

#include <atomic>

namespace {

constexpr qint64 kNow = 1800000000;

std::atomic<qint64> g_now{kNow};

qint64 testNow()
{
    return g_now.load();
}

// n machines PC001 ... offline for the given seconds (the same for all).
ClientMap machines(int n, qint64 offlineFor = 3600)
{
    ClientMap map;
    for (int i = 1; i <= n; ++i) {
        ClientRecord r;
        r.MACHINE = QStringLiteral("PC%1").arg(i, 3, 10, QLatin1Char('0'));
        r.offlinetime = quint32(kNow - offlineFor);
        map.insert(r.MACHINE, r);
    }
    return map;
}

void setWorkerClients(const ClientMap &clients)
{
    ClientDataThObj *worker = ClientDataThObj::instance();
    std::lock_guard<std::mutex> lock(worker->clientsLock());
    *worker->clients() = clients;
}

QString labelText(QWidget *page, const char *name)
{
    auto *label = page->findChild<QLabel *>(QString::fromLatin1(name));
    return label ? label->text() : QStringLiteral("<missing>");
}

bool isWhite(QRgb pixel)
{
    return qRed(pixel) > 245 && qGreen(pixel) > 245 && qBlue(pixel) > 245;
}

// Whether the area of the grab shows the picture on white.
bool showsPicture(const QImage &grab, const QRect &area, const char *path)
{
    QImage expected(area.size(), QImage::Format_ARGB32);
    expected.fill(Qt::white);
    QPainter(&expected).drawImage(0, 0, QImage(QString::fromLatin1(path)));
    return grab.copy(area).convertToFormat(QImage::Format_ARGB32) == expected;
}

// Whether some pixel of the area is far from white.
bool inked(const QImage &image, const QRect &area)
{
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (!isWhite(image.pixel(x, y)))
                return true;
        }
    }
    return false;
}

} // namespace

class TestPcMonitor : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void gridOf25MachinesIn10Columns();
    void reloadTellsOnlyWhatChanged();
    void sameTableAsksOnlyTheStates();
    void columnsAtWidths_data();
    void columnsAtWidths();
    void statesAt48Hours_data();
    void statesAt48Hours();
    void countersAndEmptyGrid();
    void hiddenPageReloadsWhenShown();
    void tipChangesSidesOnlyWhenRoomRunsOut();
    void cellsArePaintedByState();
    void stateIsAskedAtPaintAndTip();

private:
    // A page at a width whose grid is 1200 pixels wide (12 columns of 98), shown.
    std::unique_ptr<PcMonitorPage> shownPage(const ClientMap &clients);
};

void TestPcMonitor::initTestCase()
{
    initBlResources();
    SetClientStateClock(&testNow);
}

void TestPcMonitor::init()
{
    g_now = kNow;
    setWorkerClients(ClientMap());
}

void TestPcMonitor::cleanupTestCase()
{
    SetClientStateClock(nullptr);
    ClientDataThObj::instance()->resetForTest();
}

std::unique_ptr<PcMonitorPage> TestPcMonitor::shownPage(const ClientMap &clients)
{
    auto page = std::make_unique<PcMonitorPage>();
    page->resize(1240, 700);
    page->show();
    if (!QTest::qWaitForWindowExposed(page.get()))
        return nullptr;
    setWorkerClients(clients);
    page->_reloaded(0);
    return page;
}

void TestPcMonitor::gridOf25MachinesIn10Columns()
{
    PcMonitorPageModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.reload(machines(25));
    QCOMPARE(model.columnCount(), 10);
    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(model.data(model.index(2, 4)).toString(), QStringLiteral("PC025"));
    QCOMPARE(model.data(model.index(2, 4), Qt::UserRole), QVariant(true));
    for (int column = 5; column < 10; ++column) {
        const QModelIndex empty = model.index(2, column);
        QVERIFY(empty.isValid());
        QVERIFY(!model.data(empty).isValid());
        QVERIFY(!model.data(empty, Qt::UserRole).isValid());
        QVERIFY(!model.itemAt(empty));
        QCOMPARE(model.tipText(empty), QString());
    }
    QCOMPARE(model.data(model.index(0, 0), Qt::ToolTipRole), QVariant(QString()));
}

void TestPcMonitor::reloadTellsOnlyWhatChanged()
{
    PcMonitorPageModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.reload(machines(25));
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    // Nothing changed: nothing to repaint.
    model.reload(machines(25));
    QCOMPARE(changed.count(), 0);

    // PC013 goes offline for days: one cell.
    ClientMap next = machines(25);
    next[QStringLiteral("PC013")].offlinetime = quint32(kNow - 200000);
    model.reload(next);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toModelIndex(), model.index(1, 2));
    QCOMPARE(changed.at(0).at(1).toModelIndex(), model.index(1, 2));

    // Six more machines: a fourth row comes, the third fills up.
    changed.clear();
    model.reload(machines(31));
    QCOMPARE(inserted.count(), 1);
    QCOMPARE(inserted.at(0).at(1).toInt(), 3);
    QCOMPARE(inserted.at(0).at(2).toInt(), 3);
    QCOMPARE(model.rowCount(), 4);

    model.reload(machines(9));
    QCOMPARE(removed.count(), 1);
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(resets.count(), 0);
}

// The worker hands out its table shared while its replies repeat: a reload of
// it keeps the machines' wrappers and asks only their states, once per machine
// for the grid and the counters together.
void TestPcMonitor::sameTableAsksOnlyTheStates()
{
    PcMonitorPage page;
    PcMonitorPageModel *model = page.model();
    int asked = 0;
    model->setStateFunction([&asked](const ClientRecord &r) {
        ++asked;
        return GetClientState(r);
    });
    setWorkerClients(machines(25));
    page._reloaded(0);
    QCOMPARE(asked, 25);
    const QModelIndex first = model->index(0, 0);
    const QSharedPointer<const ClientRecord> wrapper = model->itemAt(first);
    QVERIFY(wrapper);
    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);

    // Two days later on the same table: every cell and counter follows.
    g_now += 200000;
    page._reloaded(0);
    QCOMPARE(asked, 50);
    QCOMPARE(model->itemAt(first), wrapper);
    QCOMPARE(changed.count(), 3); // a span per row of the grid
    QCOMPARE(labelText(&page, "label_exception_num"), QStringLiteral("25"));
    QCOMPARE(labelText(&page, "label_offline_num"), QStringLiteral("0"));

    // A new table from the worker: new wrappers, the same cells unannounced.
    changed.clear();
    ClientMap next = machines(25);
    next[QStringLiteral("PC002")].offlinetime = quint32(g_now.load());
    setWorkerClients(next);
    page._reloaded(0);
    QCOMPARE(asked, 75);
    QVERIFY(model->itemAt(first) != wrapper);
    QCOMPARE(model->itemAt(first)->MACHINE, QStringLiteral("PC001"));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toModelIndex(), model->index(0, 1));
    QCOMPARE(labelText(&page, "label_offline_num"), QStringLiteral("1"));
}

void TestPcMonitor::columnsAtWidths_data()
{
    QTest::addColumn<int>("pageWidth");
    QTest::addColumn<int>("tableWidth");
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("columnWidth");
    // The page keeps 10 + 10 around the panel; the grid is the panel's width - 20.
    QTest::newRow("939") << 939 << 899 << 10 << 87;
    QTest::newRow("1039") << 1039 << 999 << 10 << 97;
    QTest::newRow("1040") << 1040 << 1000 << 10 << 98;
    QTest::newRow("1140") << 1140 << 1100 << 11 << 98;
    QTest::newRow("1240") << 1240 << 1200 << 12 << 98;
}

void TestPcMonitor::columnsAtWidths()
{
    QFETCH(int, pageWidth);
    QFETCH(int, tableWidth);
    QFETCH(int, columns);
    QFETCH(int, columnWidth);
    QCOMPARE(pcmonitor::columnsForWidth(tableWidth), columns);
    QCOMPARE(pcmonitor::columnWidth(tableWidth, columns), columnWidth);

    // Shown wider first: the page must shrink back to the width asked.
    PcMonitorPage page;
    page.resize(pageWidth + 300, 700);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    page.resize(pageWidth, 700);
    QTRY_COMPARE(page.width(), pageWidth);
    QTRY_COMPARE(page.table()->width(), tableWidth);
    QCOMPARE(page.model()->columns(), columns);
    for (int column = 0; column < columns; ++column)
        QCOMPARE(page.table()->columnWidth(column), columnWidth);
    QCOMPARE(page.width(), pageWidth);
}

void TestPcMonitor::statesAt48Hours_data()
{
    QTest::addColumn<qint64>("offlineFor");
    QTest::addColumn<int>("state");
    QTest::newRow("172799 s") << qint64(172799) << int(ClientOffline);
    QTest::newRow("172800 s") << qint64(172800) << int(ClientOffline48h);
}

void TestPcMonitor::statesAt48Hours()
{
    QFETCH(qint64, offlineFor);
    QFETCH(int, state);
    PcMonitorPageModel model;
    model.reload(machines(1, offlineFor));
    QCOMPARE(model.stateAt(model.index(0, 0)), state);
    QCOMPARE(model.tipText(model.index(0, 0)).isEmpty(), state != ClientOffline48h);
    QCOMPARE(model.counts().offline, state == ClientOffline ? 1 : 0);
    QCOMPARE(model.counts().longOffline, state == ClientOffline48h ? 1 : 0);
}

void TestPcMonitor::countersAndEmptyGrid()
{
    PcMonitorPage page;
    auto *hint = page.findChild<CImageLabel *>(QStringLiteral("hintLable"));
    QVERIFY(hint);

    ClientMap clients = machines(7, 600);
    for (int i = 1; i <= 3; ++i)
        clients[QStringLiteral("PC%1").arg(i, 3, 10, QLatin1Char('0'))].offlinetime = quint32(kNow - 300000);
    ClientRecord nameless;
    nameless.offlinetime = quint32(kNow - 10);
    clients.insert(QString(), nameless); // counted, drawn as a white cell
    PcMonitorPageModel::StateFunction online = [](const ClientRecord &r) {
        return r.MACHINE == QLatin1String("PC007") ? int(ClientOnline) : GetClientState(r);
    };
    page.model()->setStateFunction(online);
    setWorkerClients(clients);
    page._reloaded(0);
    QCOMPARE(labelText(&page, "label_online_num"), QStringLiteral("1"));
    QCOMPARE(labelText(&page, "label_offline_num"), QStringLiteral("4"));
    QCOMPARE(labelText(&page, "label_exception_num"), QStringLiteral("3"));
    QVERIFY(!page.table()->isHidden());
    QVERIFY(hint->isHidden());

    setWorkerClients(ClientMap());
    page._reloaded(-1);
    QCOMPARE(labelText(&page, "label_online_num"), QStringLiteral("0"));
    QCOMPARE(labelText(&page, "label_offline_num"), QStringLiteral("0"));
    QCOMPARE(labelText(&page, "label_exception_num"), QStringLiteral("0"));
    QVERIFY(page.table()->isHidden());
    QVERIFY(!hint->isHidden());
}

void TestPcMonitor::hiddenPageReloadsWhenShown()
{
    auto page = shownPage(machines(2));
    QVERIFY(page);
    QCOMPARE(page->model()->machineCount(), 2);

    // Passes while hidden leave the page as it was; showing it takes the last.
    page->hide();
    setWorkerClients(machines(5));
    emit ClientDataThObj::instance()->client_flush(0);
    setWorkerClients(machines(7));
    emit ClientDataThObj::instance()->client_flush(0);
    QCOMPARE(page->model()->machineCount(), 2);
    QCOMPARE(labelText(page.get(), "label_offline_num"), QStringLiteral("2"));
    page->show();
    QCOMPARE(page->model()->machineCount(), 7);
    QCOMPARE(labelText(page.get(), "label_offline_num"), QStringLiteral("7"));

    // Shown, a pass reloads at once.
    setWorkerClients(machines(4));
    emit ClientDataThObj::instance()->client_flush(0);
    QCOMPARE(page->model()->machineCount(), 4);
}

void TestPcMonitor::tipChangesSidesOnlyWhenRoomRunsOut()
{
    // 12 long-offline machines in the first row, one machine online in the second.
    ClientMap clients = machines(12, 200000);
    ClientRecord up;
    up.MACHINE = QStringLiteral("PC100");
    clients.insert(up.MACHINE, up);
    auto page = shownPage(clients);
    QVERIFY(page);
    page->model()->setStateFunction([](const ClientRecord &r) {
        return r.MACHINE == QLatin1String("PC100") ? int(ClientOnline) : GetClientState(r);
    });
    page->_reloaded(0);
    BlAbstractTableView *table = page->table();
    QCOMPARE(table->width(), 1200);
    WidgetAirTipBase *tip = page->tip();
    QCOMPARE(tip->direction(), 1);

    // Enters the cell at the pointer's x (in the grid), as the view reports it.
    const auto enter = [&](int row, int x) {
        const QModelIndex cell = page->model()->index(row, x / table->columnWidth(0));
        QCursor::setPos(table->viewport()->mapToGlobal(QPoint(x, row * pcmonitor::kRowHeight + 50)));
        page->onShowTip(cell);
        return table->visualRect(cell);
    };
    const auto tipLeft = [&] { return table->viewport()->mapFrom(page.get(), tip->pos()).x(); };

    QRect cell = enter(0, 1100); // 100 from the right edge: too little room on the right
    QVERIFY(tip->isVisible());
    QCOMPARE(tip->direction(), 0);
    QCOMPARE(tipLeft(), cell.left() - 164);
    QCOMPARE(table->viewport()->mapFrom(page.get(), tip->pos()).y(), cell.top() - 36);
    page->onHideTip(QModelIndex());
    QVERIFY(!tip->isVisible());

    cell = enter(0, 600); // room on both sides: stays left
    QCOMPARE(tip->direction(), 0);
    QCOMPARE(tipLeft(), cell.left() - 164);

    cell = enter(0, 223); // 223 - 60 < 164: over to the right
    QCOMPARE(tip->direction(), 1);
    QCOMPARE(tipLeft(), cell.right());

    cell = enter(0, 976); // 1200 - 976 = 224: still room on the right
    QCOMPARE(tip->direction(), 1);
    QCOMPARE(tipLeft(), cell.right());
    page->onHideTip(QModelIndex());

    enter(1, 50); // an online machine: no tip
    QVERIFY(!tip->isVisible());
}

void TestPcMonitor::cellsArePaintedByState()
{
    ClientMap clients = machines(3, 600);
    clients[QStringLiteral("PC003")].offlinetime = quint32(kNow - 200000);
    auto page = shownPage(clients);
    QVERIFY(page);
    page->model()->setStateFunction([](const ClientRecord &r) {
        return r.MACHINE == QLatin1String("PC001") ? int(ClientOnline) : GetClientState(r);
    });
    page->_reloaded(0);
    BlAbstractTableView *table = page->table();
    const auto rectOf = [&](int column) { return table->visualRect(page->model()->index(0, column)); };
    QCursor::setPos(table->viewport()->mapToGlobal(QPoint(table->viewport()->width() - 5, 5)));

    // Each state's picture where the picture goes, at its own size; the name under it.
    const QImage grid = table->viewport()->grab().toImage();
    const char *const pictures[] = {":/PcMoni/images/PcMoni/pc_online.png", ":/PcMoni/images/PcMoni/pc_offline.png",
                                    ":/PcMoni/images/PcMoni/pc_wrong.png"};
    for (int column = 0; column < 3; ++column) {
        const QRect cell = rectOf(column);
        QVERIFY(showsPicture(grid, pcmonitor::pictureRect(cell, false), pictures[column]));
        QVERIFY(inked(grid, QRect(cell.left(), cell.top() + 95, cell.width(), 14))); // the name
        QVERIFY(!inked(grid, QRect(cell.left(), cell.top(), cell.width(), 30)));    // nothing above
    }
    QVERIFY(!inked(grid, rectOf(3))); // an empty cell stays white

    // The pointer over the long-offline machine, as the view reports it: the
    // taller picture, from 10 below the top; it leaves, and the picture is back.
    const QRect ill = rectOf(2);
    QCursor::setPos(table->viewport()->mapToGlobal(ill.center()));
    page->onShowTip(page->model()->index(0, 2));
    const QImage hovered = table->viewport()->grab().toImage();
    QVERIFY(inked(hovered, QRect(ill.left(), ill.top() + 10, ill.width(), 25)));
    QCOMPARE(hovered.copy(rectOf(0)), grid.copy(rectOf(0)));
    page->onHideTip(page->model()->index(0, 2));
    QCOMPARE(table->viewport()->grab().toImage(), grid);
}

// A machine passes 48 hours offline with no worker pass in between: the
// picture, the tip and the counts follow at once.
void TestPcMonitor::stateIsAskedAtPaintAndTip()
{
    auto page = shownPage(machines(2, 172700));
    QVERIFY(page);
    BlAbstractTableView *table = page->table();
    PcMonitorPageModel *model = page->model();
    const QModelIndex cell = model->index(0, 0);
    const QRect rect = table->visualRect(cell);
    QCursor::setPos(table->viewport()->mapToGlobal(QPoint(table->viewport()->width() - 5, 5)));
    QCOMPARE(model->tipText(cell), QString());
    QVERIFY(showsPicture(table->viewport()->grab().toImage(), pcmonitor::pictureRect(rect, false),
                         ":/PcMoni/images/PcMoni/pc_offline.png"));

    g_now += 100;
    QCOMPARE(model->stateAt(cell), int(ClientOffline48h));
    QVERIFY(!model->tipText(cell).isEmpty());
    QCOMPARE(model->counts().longOffline, 2);
    QVERIFY(showsPicture(table->viewport()->grab().toImage(), pcmonitor::pictureRect(rect, false),
                         ":/PcMoni/images/PcMoni/pc_wrong.png"));
    QCursor::setPos(table->viewport()->mapToGlobal(rect.center()));
    page->onShowTip(cell);
    QVERIFY(page->tip()->isVisible());
}

QTEST_MAIN(TestPcMonitor)
#include "tst_pcmonitor.moc"
