/*
 * Checks that scrolling a VnTableViewEx tells its VnStandardItemModel which rows are in view, as a
 * first row and a span, and that the model answers through a signal with a return value and
 * through calls by name. Most window cases hide rows or set an offset and height, invoke the
 * scroll slot directly and read the result from the model. One test goes through the real scroll
 * bar of a shown window instead.
 */
#include "dormant/VnStandardItemModel.h"
#include "dormant/VnTableViewEx.h"

#include <QtTest>
#include <QScrollBar>

namespace {

// Scroll position under the test's control.
class OffsetView : public VnTableViewEx
{
public:
    int offset = 0;

protected:
    // Replaces the offset the view would take from its header, so the window can be tested without
    // showing or scrolling anything.
    int verticalOffset() const override { return offset; }
};

void fill(QStandardItemModel &model, int rows)
{
    model.setColumnCount(1);
    for (int row = 0; row < rows; ++row)
        model.appendRow(new QStandardItem(QString::number(row)));
}

} // namespace

class TestDormantTables : public QObject
{
    Q_OBJECT
private slots:
    void visibleWindow_data();
    void visibleWindow();
    void scrollingUpdatesWindow();
    void otherModelIsLeftAlone();
    void rowVisible_data();
    void rowVisible();
    void invokableData_data();
    void invokableData();
};

// The numbers rest on rows of 25 pixels: offset 75 gives first row 3, and a height of 24 gives
// span 0. Both divisions round down, so a height of 110 still spans 4. The offset and height count
// shown rows, while first and span count model rows, hidden ones included.
void TestDormantTables::visibleWindow_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<QList<int>>("hidden");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("span");

    QTest::newRow("top of the table") << 10 << QList<int>{} << 0 << 100 << 0 << 4;
    QTest::newRow("part of a row scrolled") << 10 << QList<int>{} << 24 << 100 << 0 << 4;
    QTest::newRow("two rows scrolled") << 10 << QList<int>{} << 50 << 110 << 2 << 4;
    QTest::newRow("window past the end") << 10 << QList<int>{} << 200 << 100 << 8 << 2;
    // Offset 50 skips two shown rows, 0 and 3, so the window starts at row 4.
    QTest::newRow("hidden rows before the window")
        << 10 << QList<int>{1, 2} << 50 << 100 << 4 << 4;
    QTest::newRow("hidden row inside the window counts")
        << 10 << QList<int>{2} << 0 << 100 << 0 << 5;
    QTest::newRow("hidden rows after the last visible count")
        << 6 << QList<int>{3, 4, 5} << 0 << 200 << 0 << 6;
    // Only rows 0 to 2 are shown, so the start stops at 2 and the span runs to the end of the
    // model: 2, 3 and 4.
    QTest::newRow("fewer visible rows than the offset")
        << 5 << QList<int>{3, 4} << 250 << 100 << 2 << 3;
    QTest::newRow("every row hidden") << 4 << QList<int>{0, 1, 2, 3} << 0 << 100 << 0 << 4;
    QTest::newRow("no rows") << 0 << QList<int>{} << 0 << 100 << 0 << 0;
    QTest::newRow("view lower than a row") << 10 << QList<int>{} << 75 << 24 << 3 << 0;
}

void TestDormantTables::visibleWindow()
{
    QFETCH(int, rows);
    QFETCH(QList<int>, hidden);
    QFETCH(int, offset);
    QFETCH(int, height);
    QFETCH(int, first);
    QFETCH(int, span);

    VnStandardItemModel model;
    fill(model, rows);
    // No row expects -1, so a slot that leaves the model untouched fails.
    model.setVisibleWindow(-1, -1);
    OffsetView view;
    view.setModel(&model);
    // Hidden flags live in the view's header and need its sections, so the model is set first.
    for (int row : hidden)
        view.setRowHidden(row, true);
    view.resize(200, height);
    view.offset = offset;

    // 12345 fits no row: the slot must work from verticalOffset() and not from its argument.
    // invokeMethod returns false when no method matches the name and argument.
    QVERIFY(QMetaObject::invokeMethod(&view, "onVerticalbarValueChanged", Q_ARG(int, 12345)));

    QCOMPARE(model.firstVisibleRow(), first);
    QCOMPARE(model.visibleRowSpan(), span);
}

void TestDormantTables::scrollingUpdatesWindow()
{
    VnStandardItemModel model;
    fill(model, 40);
    VnTableViewEx view;
    view.setModel(&model);
    view.resize(200, 200);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // setValue clamps to the maximum, so with a lower one the next step would stop short of row 6.
    QVERIFY(view.verticalScrollBar()->maximum() >= 6);

    view.verticalScrollBar()->setValue(6);

    QCOMPARE(model.firstVisibleRow(), 6);
    QCOMPARE(model.visibleRowSpan(), view.height() / VnTableViewEx::kRowHeight);
}

void TestDormantTables::otherModelIsLeftAlone()
{
    // A plain QStandardItemModel has no visible window to update, so the slot has to cope with a
    // model of another type.
    QStandardItemModel model;
    fill(model, 10);
    OffsetView view;
    view.setModel(&model);
    view.offset = 50;
    QVERIFY(QMetaObject::invokeMethod(&view, "onVerticalbarValueChanged", Q_ARG(int, 0)));
    QCOMPARE(view.tableModel(), &model);
}

void TestDormantTables::rowVisible_data()
{
    QTest::addColumn<bool>("connected");
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("visible");
    QTest::newRow("no receiver") << false << 2 << false;
    QTest::newRow("receiver says yes") << true << 2 << true;
    QTest::newRow("receiver says no") << true << 3 << false;
}

void TestDormantTables::rowVisible()
{
    QFETCH(bool, connected);
    QFETCH(int, row);
    QFETCH(bool, visible);
    VnStandardItemModel model;
    QList<int> asked;
    if (connected) {
        connect(&model, &VnStandardItemModel::getRowVisible, &model, [&asked](int r) {
            asked << r;
            return r % 2 == 0;
        });
    }
    // A signal that returns bool gives false when nothing is connected, and otherwise what the
    // receiver returns.
    QCOMPARE(model.getRowVisible(row), visible);
    // Tells the receiver's own false, as for row 3, apart from the default one, and shows that it
    // was asked just once.
    QCOMPARE(asked, connected ? QList<int>{row} : QList<int>{});
}

void TestDormantTables::invokableData_data()
{
    QTest::addColumn<int>("role");
    QTest::addColumn<QVariant>("expected");
    QTest::newRow("display") << int(Qt::DisplayRole) << QVariant(QStringLiteral("cell"));
    QTest::newRow("tool tip") << int(Qt::ToolTipRole) << QVariant(QStringLiteral("tip"));
    QTest::newRow("user role") << int(Qt::UserRole + 1) << QVariant(42);
    QTest::newRow("unset role") << int(Qt::WhatsThisRole) << QVariant();
}

void TestDormantTables::invokableData()
{
    QFETCH(int, role);
    QFETCH(QVariant, expected);
    VnStandardItemModel model;
    auto *item = new QStandardItem(QStringLiteral("cell"));
    item->setToolTip(QStringLiteral("tip"));
    item->setData(42, Qt::UserRole + 1);
    model.appendRow(item);
    const QModelIndex index = model.index(0, 0);

    QVariant byRole;
    // The call runs directly in this thread, which a return argument needs. The second call below
    // leaves the role out and must fall back to the display role.
    QVERIFY(QMetaObject::invokeMethod(&model, "data", Q_RETURN_ARG(QVariant, byRole),
                                      Q_ARG(QModelIndex, index), Q_ARG(int, role)));
    QCOMPARE(byRole, expected);

    QVariant display;
    QVERIFY(QMetaObject::invokeMethod(&model, "data", Q_RETURN_ARG(QVariant, display),
                                      Q_ARG(QModelIndex, index)));
    QCOMPARE(display, QVariant(QStringLiteral("cell")));
}

QTEST_MAIN(TestDormantTables)
#include "tst_dormanttables.moc"
