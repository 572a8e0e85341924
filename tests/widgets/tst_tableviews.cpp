/*
 * Checks what two table views, a list table and a grid, add to Qt's own: settings on attaching a
 * model, sorting through the header, sizes, double clicks, hover signals and the sort arrow. A
 * header click changes the sort indicator, that calls the view's sortByColumn slot, and the slot
 * asks the model to sort; recording subclasses of view and model catch the call at both ends.
 * Hovering is tested first on the bare tracker with made-up cells, then through a shown grid with
 * real coordinates. Tests that use the cursor or the header wait until the window is exposed,
 * since positions are not reliable before.
 */
#include "SampleTableModel.h"
#include "widgets/BlAbstractTableView.h"
#include "widgets/CellHoverTracker.h"
#include "widgets/SortArrowStyle.h"
#include "widgets/VnAbstractTableView.h"
#include "widgets/VnTableDelegate.h"

#include <QtTest>
#include <QAbstractItemModelTester>
#include <QCommonStyle>
#include <QHeaderView>
#include <QPainter>
#include <QStyleOptionHeader>
#include <QStandardItemModel>

namespace {

// The last number of each entry is the width that setColumnWidths() gives the column; the three
// differ, so a mixed-up column would be noticed.
const ColumnMap kColumns = {{0, {"名称", Qt::AlignLeft, true, 120}},
                            {1, {"大小", Qt::AlignCenter, true, 80}},
                            {2, {"", Qt::AlignHCenter, true, 60}}};

// The start order b c a is sorted by neither of the first two columns in either direction, so any
// sort by them shows. The sizes run against the names: ascending by size gives c b a, the same as
// descending by name.
QVector<QStringList> sampleRows()
{
    return {{"b", "2", "%r|x"}, {"c", "1", "%p|50|y"}, {"a", "3", "z"}};
}

QStringList column(const QAbstractItemModel &model, int c)
{
    QStringList out;
    for (int r = 0; r < model.rowCount(); ++r)
        out << model.index(r, c).data().toString();
    return out;
}

// An invalid index becomes "(-)" so that leaving for nowhere can be told from leaving for cell
// 0,0.
QString describe(const QString &type, const QModelIndex &index)
{
    if (!index.isValid())
        return type + "(-)";
    return QString("%1(%2,%3)").arg(type).arg(index.row()).arg(index.column());
}

// Records the hover signals of a grid as "E(r,c)", "M(r,c)", "L(r,c)" or "L(-)".
struct HoverLog
{
    // All three signals write to one list, which keeps their order relative to each other;
    // separate spies would lose it.
    explicit HoverLog(BlAbstractTableView *view)
    {
        QObject::connect(view, &BlAbstractTableView::BlMouseEnter, view,
                         [this](const QModelIndex &i) { events << describe("E", i); });
        QObject::connect(view, &BlAbstractTableView::BlMouseMove, view,
                         [this](const QModelIndex &i) { events << describe("M", i); });
        QObject::connect(view, &BlAbstractTableView::BlMouseLeave, view,
                         [this](const QModelIndex &i) { events << describe("L", i); });
    }
    QStringList events;
};

// Moves the real cursor too, so that code asking for QCursor::pos() sees the same place as the
// event. The event is delivered before this returns, so its signals are already in the log.
void sendMouseMove(QWidget *target, const QPoint &global)
{
    QCursor::setPos(global);
    const QPoint local = target->mapFromGlobal(global);
    QMouseEvent move(QEvent::MouseMove, local, local, global, Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(target, &move);
}

// A view whose page overrides the sort slot, as the pages' views do; it records
// the columns that reach the slot.
template <typename View>
class SlotRecordingView : public View
{
public:
    // Notes the column first and then lets the real slot do its work, so the model still gets its
    // call. The using line below keeps the base's other overloads callable, which this override
    // alone would hide.
    void sortByColumn(int column) override
    {
        slotColumns << column;
        View::sortByColumn(column);
    }
    using View::sortByColumn;
    QList<int> slotColumns;
};

// Records the sort calls that reach the model.
class SortRecordingModel : public QAbstractTableModel
{
public:
    // A table's cells have no children, so a valid parent has neither rows nor columns.
    int rowCount(const QModelIndex &parent = QModelIndex()) const override { return parent.isValid() ? 0 : 3; }
    int columnCount(const QModelIndex &parent = QModelIndex()) const override { return parent.isValid() ? 0 : 2; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        return role == Qt::DisplayRole ? QVariant(index.row() * 10 + index.column()) : QVariant();
    }
    // Only writes the call down. The rows stay where they are and no signal is sent, so what is
    // tested is the request and not its result.
    void sort(int column, Qt::SortOrder order) override { sorts << qMakePair(column, order); }
    QList<QPair<int, Qt::SortOrder>> sorts;
};

// Clicks on header sections and an indicator of -1, through either view.
template <typename View>
void checkHeaderRouting(View &view, SortRecordingModel &model)
{
    // A failed check leaves only this helper, not the test that called it, so the call has to be
    // the last thing a test does.
    view.resize(400, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QHeaderView *header = view.horizontalHeader();
    // Ten pixels into the second section, clear of its left edge, where a press could start
    // resizing the column instead of clicking it.
    const QPoint onSecond(header->sectionViewportPosition(1) + 10, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, onSecond);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, onSecond);
    QCOMPARE(view.slotColumns, QList<int>({1, 1}));
    QCOMPARE(model.sorts.size(), 2);
    QCOMPARE(model.sorts[0].first, 1);
    QCOMPARE(model.sorts[1].first, 1);
    // The direction of the first click is left open; what counts is that the second click on the
    // same section turns it round.
    QVERIFY(model.sorts[0].second != model.sorts[1].second);
    // The slot receives only a column, so the order the model got must be the one the header
    // shows.
    QCOMPARE(model.sorts[1].second, header->sortIndicatorOrder());

    // Clearing the indicator reaches the slot, which does nothing with -1.
    header->setSortIndicator(-1, Qt::AscendingOrder);
    QCOMPARE(view.slotColumns, QList<int>({1, 1, -1}));
    QCOMPARE(model.sorts.size(), 2);
}

} // namespace

// Tests with a view create the model before it, so the view is destroyed first and never points to
// a model that is gone.
class TestTableViews : public QObject
{
    Q_OBJECT
private slots:
    void setTableModelSettings();
    void modelTesterAndHeaderSort();
    void sortByColumnSlot_data();
    void sortByColumnSlot();
    void headerGoesThroughTheSlot_data();
    void headerGoesThroughTheSlot();
    void columnWidths_data();
    void columnWidths();
    void rowHeight_data();
    void rowHeight();
    void doubleClick_data();
    void doubleClick();
    void hoverTracker_data();
    void hoverTracker();
    void gridHoverSignals_data();
    void gridHoverSignals();
    void sortArrowFollowsTheValues_data();
    void sortArrowFollowsTheValues();
};

namespace {

// Records the sort arrow it is asked to draw.
class ArrowRecorder : public QCommonStyle
{
public:
    // Drawing is a const call in Qt's styles, so the note it leaves has to be mutable. None means
    // that no arrow was asked for yet.
    mutable QStyleOptionHeader::SortIndicator drawn = QStyleOptionHeader::None;
    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget) const override
    {
        // A header arrow has to come with a header option here; for another kind of option the
        // cast gives null.
        if (element == PE_IndicatorHeaderArrow)
            drawn = qstyleoption_cast<const QStyleOptionHeader *>(option)->sortIndicator;
        QCommonStyle::drawPrimitive(element, option, painter, widget);
    }
};

} // namespace

void TestTableViews::setTableModelSettings()
{
    SampleTableModel model(kColumns, sampleRows());
    VnAbstractTableView view;
    QVERIFY(!view.tableModel());
    view.setTableModel(&model);

    QCOMPARE(view.tableModel(), &model);
    QCOMPARE(view.model(), &model);
    QVERIFY(dynamic_cast<VnTableDelegate *>(view.itemDelegate()));
    // As a child of the view the delegate is deleted along with it; a view does not own its
    // delegate otherwise.
    QCOMPARE(view.itemDelegate()->parent(), &view);
    QVERIFY(view.verticalHeader()->isHidden());
    QCOMPARE(view.horizontalHeader()->height(), 25);
    QVERIFY(!view.horizontalHeader()->highlightSections());
    QCOMPARE(view.horizontalHeader()->focusPolicy(), Qt::NoFocus);
    QVERIFY(view.horizontalHeader()->sectionsClickable());
    QCOMPARE(view.selectionBehavior(), QAbstractItemView::SelectRows);
    // Without edit triggers a double click is free to mean something else than opening an editor.
    QCOMPARE(view.editTriggers(), QAbstractItemView::NoEditTriggers);
    // Switching sorting on makes Qt sort at once by the header's indicator. That is why the row
    // order is checked below, after attaching.
    QVERIFY(view.isSortingEnabled());
    QVERIFY(view.alternatingRowColors());
    QCOMPARE(view.textElideMode(), Qt::ElideRight);
    // Attaching does not sort: the model's own order stays.
    QCOMPARE(column(model, 0), QStringList({"b", "c", "a"}));
    QCOMPARE(view.horizontalHeader()->model()->headerData(0, Qt::Horizontal).toString(),
             QString("名称"));

    // A second call makes a further delegate; the first stays a child.
    auto *first = view.itemDelegate();
    // The old delegate is replaced but not deleted, so a pointer to it stays valid until the view
    // goes.
    view.setTableModel(&model);
    QVERIFY(view.itemDelegate() != first);
    QCOMPARE(first->parent(), &view);
}

void TestTableViews::modelTesterAndHeaderSort()
{
    SampleTableModel model(kColumns, sampleRows());
    // This mode reports a broken model rule as a failure of the running test instead of ending the
    // program.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    VnAbstractTableView view;
    view.setTableModel(&model);
    view.setColumnWidths(kColumns);
    view.resize(400, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.selectRow(2); // "a"
    // Follows the row of "a", whose size 3 is the largest: it stays at row 2 in ascending order
    // and goes to row 0 in descending order.
    QPersistentModelIndex selected = model.index(2, 0);

    QHeaderView *header = view.horizontalHeader();
    const QPoint onSize(header->sectionViewportPosition(1) + 10, 10);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, onSize);
    QCOMPARE(column(model, 1), QStringList({"1", "2", "3"}));
    QCOMPARE(selected.row(), 2);
    // The second click on the same section reverses the order. Descending by size, 3 2 1, puts the
    // names in the order a b c.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, onSize);
    QCOMPARE(column(model, 1), QStringList({"3", "2", "1"}));
    QCOMPARE(selected.row(), 0);
    QCOMPARE(column(model, 0), QStringList({"a", "b", "c"}));
}

// The slot takes the column from its argument and the order from the header, which the test sets
// to descending: by name that gives c b a, by size 3 2 1, which is a b c.
void TestTableViews::sortByColumnSlot_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("-1 does nothing") << -1 << QStringList({"b", "c", "a"});
    QTest::newRow("by name, header order") << 0 << QStringList({"c", "b", "a"});
    QTest::newRow("by size, header order") << 1 << QStringList({"a", "b", "c"});
}

void TestTableViews::sortByColumnSlot()
{
    QFETCH(int, column);
    QFETCH(QStringList, names);
    SampleTableModel model(kColumns, sampleRows());
    VnAbstractTableView view;
    view.setTableModel(&model);
    // Without the blocker the changed indicator would itself sort, by column 2, before the slot is
    // called.
    QSignalBlocker block(view.horizontalHeader());
    // The indicator stands on column 2, which no case asks for, so a slot that took its column
    // from the header would be found out.
    view.horizontalHeader()->setSortIndicator(2, Qt::DescendingOrder);
    // Called by name through the meta object, so the test also fails if sortByColumn is no longer
    // a slot that can be found this way.
    QVERIFY(QMetaObject::invokeMethod(&view, "sortByColumn", Q_ARG(int, column)));
    // The fetched value hides the helper function of the same name, hence the leading colons.
    QCOMPARE(::column(model, 0), names);
}

void TestTableViews::headerGoesThroughTheSlot_data()
{
    QTest::addColumn<bool>("grid");
    QTest::newRow("list table") << false;
    QTest::newRow("grid") << true;
}

// Every change of the sort indicator goes through the view's slot, which the
// pages override; the model is never asked to sort by -1.
void TestTableViews::headerGoesThroughTheSlot()
{
    QFETCH(bool, grid);
    SortRecordingModel model;
    if (grid) {
        SlotRecordingView<BlAbstractTableView> view;
        // Sorting is switched on before the model is set, so there is nothing to sort at that
        // moment and the model's record starts empty.
        view.setSortingEnabled(true);
        view.setModel(&model);
        QCOMPARE(model.sorts.size(), 0);
        checkHeaderRouting(view, model);
    } else {
        SlotRecordingView<VnAbstractTableView> view;
        // Here one call sets the model and switches sorting on, and it too must leave the model
        // unasked, as the next line checks.
        view.setTableModel(&model);
        QCOMPARE(model.sorts.size(), 0);
        checkHeaderRouting(view, model);
    }
}

void TestTableViews::columnWidths_data()
{
    QTest::addColumn<QList<int>>("mapColumns");
    QTest::addColumn<QList<int>>("widths");
    QTest::newRow("empty map changes nothing") << QList<int>{} << QList<int>{50, 50, 50};
    QTest::newRow("all columns") << QList<int>{0, 1, 2} << QList<int>{120, 80, 60};
    QTest::newRow("missing columns keep theirs") << QList<int>{1} << QList<int>{50, 80, 50};
}

void TestTableViews::columnWidths()
{
    QFETCH(QList<int>, mapColumns);
    QFETCH(QList<int>, widths);
    SampleTableModel model(kColumns, sampleRows());
    VnAbstractTableView view;
    view.setTableModel(&model);
    // 50 is none of the widths in the map, so a column that was left alone can be told from one
    // that was set.
    for (int c = 0; c < 3; ++c)
        view.setColumnWidth(c, 50);
    // A map with only some of the columns. For column 1 alone the widths become 50, 80, 50.
    ColumnMap map;
    for (int c : mapColumns)
        map[c] = kColumns.at(c);
    view.setColumnWidths(map);
    for (int c = 0; c < 3; ++c)
        QCOMPARE(view.columnWidth(c), widths.at(c));
}

// A height of 0 is accepted, while a negative or too large one is ignored and leaves the 37 that
// the test sets beforehand.
void TestTableViews::rowHeight_data()
{
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("expected");
    QTest::newRow("40") << 40 << 40;
    QTest::newRow("28") << 28 << 28;
    QTest::newRow("0") << 0 << 0;
    QTest::newRow("-1 ignored") << -1 << 37;
    QTest::newRow("too large ignored") << 1048576 << 37;
}

void TestTableViews::rowHeight()
{
    QFETCH(int, height);
    QFETCH(int, expected);
    SampleTableModel model(kColumns, sampleRows());
    VnAbstractTableView list;
    list.setTableModel(&model);
    BlAbstractTableView grid;
    grid.setModel(&model);
    // Both views are handled through their common base, so each gets the same start and the same
    // checks.
    for (QTableView *view : {static_cast<QTableView *>(&list), static_cast<QTableView *>(&grid)}) {
        view->verticalHeader()->setDefaultSectionSize(37);
        // Removes the header's own lower limit, which could otherwise keep a row from getting as
        // small as 0.
        view->verticalHeader()->setMinimumSectionSize(0);
    }
    list.setRowHeight(height);
    grid.setRowHeight(height);
    for (QTableView *view : {static_cast<QTableView *>(&list), static_cast<QTableView *>(&grid)}) {
        QCOMPARE(view->verticalHeader()->defaultSectionSize(), expected);
        // The default size alone would not show that rows already in the table follow it, so an
        // existing row is measured as well.
        QCOMPARE(view->rowHeight(2), expected);
    }
}

// Only the left button may produce the signal; Qt's views by themselves do not limit it in this
// way.
void TestTableViews::doubleClick_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("emitted");
    QTest::newRow("left") << int(Qt::LeftButton) << 1;
    QTest::newRow("right") << int(Qt::RightButton) << 0;
    QTest::newRow("middle") << int(Qt::MiddleButton) << 0;
}

void TestTableViews::doubleClick()
{
    QFETCH(int, button);
    QFETCH(int, emitted);
    SampleTableModel model(kColumns, sampleRows());
    VnAbstractTableView list;
    list.setTableModel(&model);
    list.setColumnWidths(kColumns);
    BlAbstractTableView grid;
    grid.setModel(&model);
    for (QTableView *view : {static_cast<QTableView *>(&list), static_cast<QTableView *>(&grid)}) {
        view->resize(400, 300);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view));
        // The current cell starts away from the target, so the first click really has to move it.
        view->setCurrentIndex(model.index(0, 0));
        QSignalSpy doubleClicked(view, &QAbstractItemView::doubleClicked);
        QSignalSpy activated(view, &QAbstractItemView::activated);
        const QModelIndex target = model.index(1, 1);
        const QPoint at = view->visualRect(target).center();
        // A real double click: the first click makes the cell current.
        QTest::mouseClick(view->viewport(), Qt::MouseButton(button), {}, at);
        QTest::mouseDClick(view->viewport(), Qt::MouseButton(button), {}, at);
        QCOMPARE(doubleClicked.count(), emitted);
        // Depending on the style, Qt's views may also send activated on a double click. Here it
        // has to stay silent, or a handler of both signals would run twice.
        QCOMPARE(activated.count(), 0);
        if (emitted) {
            // The cell the first click made current.
            QCOMPARE(doubleClicked.at(0).at(0).toModelIndex(), target);
        }
    }
}

// A 2 x 2 grid of 50 x 30 cells at the origin; steps are "m x y" (the
// cursor moved to x, y) and "l x y" (the cursor left the grid at x, y).
void TestTableViews::hoverTracker_data()
{
    // Each case starts with a new tracker, and its steps build on each other: what a step reports
    // depends on the cell the one before ended in.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("events");

    QTest::newRow("first entry") << QStringList{"m 10 10"} << QStringList{"E(0,0)"};
    QTest::newRow("moves inside") << QStringList{"m 10 10", "m 20 12", "m 49 29"}
                                  << QStringList{"E(0,0)", "M(0,0)", "M(0,0)"};
    QTest::newRow("a to b") << QStringList{"m 10 10", "m 60 10"}
                            << QStringList{"E(0,0)", "L(0,0)", "E(0,1)"};
    // Cells include their left and top edges but not the next one's: x 49 is column 0 and x 50
    // column 1; y 29 is row 0 and y 30 row 1.
    QTest::newRow("edges belong to the cell") << QStringList{"m 49 29", "m 50 29", "m 50 30"}
                                              << QStringList{"E(0,0)", "L(0,0)", "E(0,1)",
                                                             "L(0,1)", "E(1,1)"};
    // Leaving the cell is reported once, with the cell that was left. Further moves over empty
    // space say nothing.
    QTest::newRow("onto empty space, once") << QStringList{"m 10 10", "m 200 10", "m 210 10"}
                                            << QStringList{"E(0,0)", "L(0,0)"};
    QTest::newRow("empty space first") << QStringList{"m 200 10", "m 10 10"} << QStringList{"E(0,0)"};
    // Leaving the grid names the cell under the cursor at that moment, not the one hovered before,
    // so outside the cells it is "L(-)".
    QTest::newRow("leave while hovering") << QStringList{"m 10 10", "l 300 300"}
                                          << QStringList{"E(0,0)", "L(-)"};
    // Leaving is reported even if no cell was entered before, unlike moves over empty space.
    QTest::newRow("leave without hovering") << QStringList{"l 300 300"} << QStringList{"L(-)"};
    QTest::newRow("re-entry after leave") << QStringList{"m 10 10", "l 300 300", "m 12 12"}
                                          << QStringList{"E(0,0)", "L(-)", "E(0,0)"};
    // At 60,40 the column is 60 / 50 = 1 and the row 40 / 30 = 1, so the report names 1,1 although
    // 0,0 was the cell hovered.
    QTest::newRow("leave onto a cell reports it") << QStringList{"m 10 10", "l 60 40"}
                                                  << QStringList{"E(0,0)", "L(1,1)"};
}

void TestTableViews::hoverTracker()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, events);

    QStandardItemModel model(2, 2);
    // Integer division rounds towards zero, so -5 / 30 is 0 as well; the tests for negative
    // positions keep such points out of the first row and column.
    const auto cellAt = [&](const QPoint &p) {
        const int r = p.y() / 30, c = p.x() / 50;
        return (p.x() >= 0 && p.y() >= 0 && r < 2 && c < 2) ? model.index(r, c) : QModelIndex();
    };
    // Has to describe the same cells as cellAt: column 1 starts at x 50 and ends at x 99. No cell
    // gives an empty rectangle.
    const auto rectOf = [](const QModelIndex &i) {
        return i.isValid() ? QRect(i.column() * 50, i.row() * 30, 50, 30) : QRect();
    };

    CellHoverTracker tracker;
    // The first position lies outside any cell, so even a first move to 0,0 is a change of place.
    QCOMPARE(tracker.lastPos(), QPoint(-99, -99));
    QStringList seen;
    for (const QString &step : steps) {
        const QStringList f = step.split(' ');
        const QPoint p(f.at(1).toInt(), f.at(2).toInt());
        const QModelIndex cell = cellAt(p);
        // Both calls return the events they cause instead of sending them, which lets the tracker
        // be tested without a widget.
        const auto out = f.at(0) == "m" ? tracker.moveTo(cell, rectOf(cell), p)
                                        : tracker.leave(cell, p);
        for (const auto &e : out) {
            const char *type = e.type == CellHoverTracker::Event::Enter ? "E"
                             : e.type == CellHoverTracker::Event::Move  ? "M" : "L";
            seen << describe(type, e.index);
        }
    }
    QCOMPARE(seen, events);
}

// The same through a real grid whose headers are shown, so that the cursor
// is measured where the cells are; steps name cells ("r c"), "empty" or "leave".
void TestTableViews::gridHoverSignals_data()
{
    // Steps end in cells given by row and column, and their pixels are taken from the view, so the
    // cases hold for any header size.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("events");

    QTest::newRow("enter, move, next cell")
        << QStringList{"0 0", "0 0", "0 1"} << QStringList{"E(0,0)", "M(0,0)", "L(0,0)", "E(0,1)"};
    QTest::newRow("empty space") << QStringList{"1 1", "empty", "empty"}
                                 << QStringList{"E(1,1)", "L(1,1)"};
    QTest::newRow("leave and come back") << QStringList{"2 0", "leave", "2 0"}
                                         << QStringList{"E(2,0)", "L(-)", "E(2,0)"};
}

void TestTableViews::gridHoverSignals()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, events);

    QStandardItemModel model(3, 3);
    BlAbstractTableView view;
    view.setModel(&model);
    view.horizontalHeader()->setDefaultSectionSize(50);
    view.setRowHeight(30);
    view.resize(400, 300);
    // Leaves room to the left and above, so the cursor can go 30 pixels outside the view and still
    // be on the screen.
    view.move(40, 40);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // Makes sure that the headers really shift the cells. With no shift, a position measured from
    // the view instead of its viewport would go unnoticed.
    QVERIFY(view.viewport()->mapTo(&view, QPoint(0, 0)) != QPoint(0, 0));

    HoverLog log(&view);
    QSignalSpy entered(&view, &QAbstractItemView::entered);
    // Mouse tracking is on only while the cursor is inside: entering switches it on, leaving
    // switches it off. Without tracking, moves with no button pressed would not arrive.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(&view, &enter);
    QVERIFY(view.hasMouseTracking());

    for (const QString &step : steps) {
        if (step == "leave") {
            // The cursor has to be outside before the event is sent, because leaving reports the
            // cell under the cursor; still over a cell, it would not give "L(-)".
            QCursor::setPos(view.mapToGlobal(QPoint(-30, -30)));
            QEvent leave(QEvent::Leave);
            QApplication::sendEvent(&view, &leave);
            QVERIFY(!view.hasMouseTracking());
            // Entering again restores tracking for the steps that follow; by itself it adds
            // nothing to the log.
            QEvent enterAgain(QEvent::Enter);
            QApplication::sendEvent(&view, &enterAgain);
            continue;
        }
        // The cells cover 150 by 90 pixels, three columns of 50 and three rows of 30, so this
        // point is well inside the view but on no cell.
        QPoint local(300, 200); // right of and below the 3 x 3 cells
        if (step != "empty") {
            const QStringList rc = step.split(' ');
            local = view.visualRect(model.index(rc.at(0).toInt(), rc.at(1).toInt())).center();
        }
        // Move within the cell on repeats, as a real cursor would.
        local += QPoint(log.events.size() % 3, 0);
        sendMouseMove(view.viewport(), view.viewport()->mapToGlobal(local));
    }
    QCOMPARE(log.events, events);
    // The grid's own signals take the place of Qt's entered, which must not come in addition.
    QCOMPARE(entered.count(), 0);
}

// Creates the application object the widgets need and runs the slots. The class declaration is
// enough for it, so the last two methods can follow below.
QTEST_MAIN(TestTableViews)
void TestTableViews::sortArrowFollowsTheValues_data()
{
    QTest::addColumn<Qt::SortOrder>("order");
    QTest::addColumn<int>("arrow");
    // The header asks for SortUp on a descending order; largest first points down.
    QTest::newRow("largest first") << Qt::DescendingOrder << int(QStyleOptionHeader::SortDown);
    QTest::newRow("smallest first") << Qt::AscendingOrder << int(QStyleOptionHeader::SortUp);
}

void TestTableViews::sortArrowFollowsTheValues()
{
    QFETCH(Qt::SortOrder, order);
    QFETCH(int, arrow);
    auto *recorder = new ArrowRecorder;
    // The style under test passes the drawing on to the recorder, which sees the arrow as it is
    // after any change.
    SortArrowStyle style(recorder);
    QStyleOptionHeader option;
    // Sets the option the way a header does, ascending as SortDown and descending as SortUp. The
    // style has to turn both round.
    option.sortIndicator = order == Qt::AscendingOrder ? QStyleOptionHeader::SortDown : QStyleOptionHeader::SortUp;
    option.rect = QRect(0, 0, 16, 16);
    // Painting goes to an image, so no window is needed. The image is declared before the painter
    // because it has to outlive it.
    QImage image(16, 16, QImage::Format_ARGB32);
    QPainter painter(&image);
    style.drawPrimitive(QStyle::PE_IndicatorHeaderArrow, &option, &painter);
    QCOMPARE(int(recorder->drawn), arrow);

    SampleTableModel model(kColumns, sampleRows());
    VnAbstractTableView view;
    view.setTableModel(&model);
    // Attaching a model also puts the shared style on the header, so the arrows tested above are
    // those a user of the view sees.
    QCOMPARE(view.horizontalHeader()->style(), SortArrowStyle::instance());
}

#include "tst_tableviews.moc"
