/*
 * Puts a table model whose rows are known by key through reloads, sorts and whole swaps, and
 * checks what its signals, held indexes and attached view report. Most tests are tables of short
 * texts: rows() turns a text into records, the model takes them, and describe() or keysOf() turns
 * the result back into text for comparison. ChangeLog sits between and writes down the model's
 * signals, so it has to be attached after the set-up and before the call under test. The tests
 * that need a selection or a scroll position work on ShownTable, a model with a real window on it.
 */
#include "SampleTableModel.h"
#include "widgets/TableViewState.h"
#include "widgets/VnAbstractTableView.h"

#include <QtTest>
#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QScrollBar>

#include <limits>

namespace {

// Sorting tests rely on there being two columns: 0 holds the key as text, 1 the number, and column
// 2 is already past the end.
const ColumnMap kColumns = {{0, {"名称", Qt::AlignLeft, true, 80}},
                            {1, {"数量", Qt::AlignRight, true, 80}}};

// "a:1 b:2" is two rows keyed a and b, with the key and the number as cells.
QVector<SampleRow> rows(const QString &text)
{
    // An empty text gives no rows at all, because the split skips empty parts; otherwise it would
    // give one row with an empty key.
    QVector<SampleRow> out;
    const QStringList parts = text.split(' ', Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        // The key serves twice, as the record's key and as cell 0, so the helpers below can read a
        // row's key from the table. A part without a colon gets an empty second cell.
        const QStringList kv = part.split(':');
        out.append({kv.at(0), {kv.at(0), kv.value(1)}, {}});
    }
    return out;
}

// Undoes rows(): a model holding a:1 and b:2 gives back "a:1 b:2", and an empty model gives an
// empty text.
QString describe(const SampleTableModel &model)
{
    QStringList out;
    for (int row = 0; row < model.rowCount(); ++row)
        out << model.cell(row, 0) + ':' + model.cell(row, 1);
    return out.join(' ');
}

QString keysOf(const SampleTableModel &model)
{
    QStringList out;
    for (int row = 0; row < model.rowCount(); ++row)
        out << model.cell(row, 0);
    return out.join(' ');
}

// The change signals of a model in the order they came: "remove 1-2",
// "insert 0-0", "layout", "data 3-4" (always whole rows), "reset".
struct ChangeLog
{
    // The connections capture this and last as long as the model. A log must therefore stay where
    // it was built, and the model must not change once the log is gone.
    explicit ChangeLog(QAbstractItemModel *model)
    {
        const auto range = [](const char *what, int first, int last) {
            return QString("%1 %2-%3").arg(what).arg(first).arg(last);
        };
        QObject::connect(model, &QAbstractItemModel::rowsRemoved, model,
                         [=](const QModelIndex &, int a, int b) { events << range("remove", a, b); });
        QObject::connect(model, &QAbstractItemModel::rowsInserted, model,
                         [=](const QModelIndex &, int a, int b) { events << range("insert", a, b); });
        QObject::connect(model, &QAbstractItemModel::layoutChanged, model,
                         [this] { events << "layout"; });
        QObject::connect(model, &QAbstractItemModel::modelReset, model,
                         [this] { events << "reset"; });
        QObject::connect(model, &QAbstractItemModel::dataChanged, model,
                         [=](const QModelIndex &from, const QModelIndex &to) {
                             // A change that covers only some columns is logged as "part". No
                             // expected list contains that word, so a model that reports single
                             // cells fails the comparison.
                             const bool wholeRows =
                                 from.column() == 0 && to.column() == model->columnCount() - 1;
                             events << range(wholeRows ? "data" : "part", from.row(), to.row());
                         });
    }
    QStringList events;
};

// Needs a view set directly on a SampleTableModel: the cast is unchecked, and a proxy in between
// would make it wrong.
QStringList selectedKeys(const QTableView &view)
{
    const auto *model = static_cast<const SampleTableModel *>(view.model());
    QStringList out;
    // Only rows selected across all their columns are returned. They come in selection order, not
    // row order, hence the sort below.
    for (const QModelIndex &index : view.selectionModel()->selectedRows())
        out << model->cell(index.row(), 0);
    out.sort();
    return out;
}

// Takes the -1 that rowAt() and an invalid current index give and answers with an empty text, so a
// missing row fails a comparison instead of reading a bad index.
QString keyAt(const QTableView &view, int row)
{
    return row < 0 ? QString() : view.model()->index(row, 0).data().toString();
}

// Forty rows "k00:0" ... "k39:39" in a view that shows about eight.
struct ShownTable
{
    // The window is shown but not yet exposed when this returns, so a test waits for exposure
    // before it scrolls or asks which row is on top.
    ShownTable() : model(kColumns, makeRows())
    {
        view.setTableModel(&model);
        view.setColumnWidths(kColumns);
        view.setRowHeight(20);
        // Eight rows of 20 plus 25 for the header. With forty rows, most of the table stays out of
        // sight and there is room to scroll.
        view.resize(200, 8 * 20 + 25 + 4);
        view.show();
    }
    // Each call builds an equal, fresh set, so a test can edit its copy and load it as the next
    // state of the same table.
    static QVector<SampleRow> makeRows()
    {
        QVector<SampleRow> out;
        for (int i = 0; i < 40; ++i) {
            // The number is padded to two digits so that text order and number order agree: k09
            // comes before k10.
            const QString key = QString("k%1").arg(i, 2, 10, QChar('0'));
            out.append({key, {key, QString::number(i)}, {}});
        }
        return out;
    }
    // Adds whole rows to the selection and makes the last key current. The list must not be empty,
    // and each key must be in the model.
    void select(const QStringList &keys)
    {
        for (const QString &key : keys) {
            view.selectionModel()->select(model.index(model.rowOf(key), 0),
                                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
        // NoUpdate moves the current cell without touching the rows just selected. Using column 1
        // lets a test notice if only the row of the current cell was kept.
        view.selectionModel()->setCurrentIndex(model.index(model.rowOf(keys.last()), 1),
                                               QItemSelectionModel::NoUpdate);
    }

    // The order of these members matters: the view is destroyed first, then the tester, and the
    // model they both point to last.
    SampleTableModel model;
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Fatal};
    VnAbstractTableView view;
};

} // namespace

// A slot ending in _data fills the table for the slot of the same name, which then runs once for
// each row.
class TestTableModel : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void reload_data();
    void reload();
    void sort_data();
    void sort();
    void reloadKeepsSelectionAndTopRow();
    void resortKeepsSelection();
    void swapResetsOnceAndStateComesBack();
    void sortedReload_data();
    void sortedReload();
    void rowsOfKeys_data();
    void rowsOfKeys();
    void rawLess_data();
    void rawLess();
};

// Runs once before the tests. QSignalSpy stores signal arguments as variants, so the argument
// types of layoutChanged have to be registered before a spy is put on it.
void TestTableModel::initTestCase()
{
    // For the spies on layoutChanged.
    qRegisterMetaType<QList<QPersistentModelIndex>>();
    qRegisterMetaType<QAbstractItemModel::LayoutChangeHint>();
}

// The expected events fix an order as well as a content: removals, then the new layout, then
// insertions, then changed values. Row numbers are those valid at the moment of each signal.
void TestTableModel::reload_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::addColumn<int>("sortColumn"); // ascending; -1 unsorted
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<QString>("result");

    QTest::newRow("unchanged") << "a:1 b:2 c:3" << "a:1 b:2 c:3" << -1 << QStringList{}
                               << "a:1 b:2 c:3";
    QTest::newRow("one changed") << "a:1 b:2 c:3" << "a:1 b:5 c:3" << -1
                                 << QStringList{"data 1-1"} << "a:1 b:5 c:3";
    QTest::newRow("changes apart") << "a:1 b:2 c:3 d:4" << "a:9 b:2 c:9 d:4" << -1
                                   << QStringList{"data 0-0", "data 2-2"} << "a:9 b:2 c:9 d:4";
    QTest::newRow("changes together") << "a:1 b:2 c:3 d:4" << "a:1 b:7 c:8 d:4" << -1
                                      << QStringList{"data 1-2"} << "a:1 b:7 c:8 d:4";
    // Row 4 (e) goes before rows 1-2 (b, c). Taken from the top, removing b and c would shift e to
    // row 2 and the second range would no longer be 4-4.
    QTest::newRow("removed bottom up in ranges")
        << "a:1 b:2 c:3 d:4 e:5 f:6" << "a:1 d:4 f:6" << -1
        << QStringList{"remove 4-4", "remove 1-2"} << "a:1 d:4 f:6";
    // Insertions run top down, so each range already has its final row numbers: a at 0, then c at
    // 2, then e and f at 4-5.
    QTest::newRow("inserted at their places")
        << "b:2 d:4" << "a:1 b:2 c:3 d:4 e:5 f:6" << -1
        << QStringList{"insert 0-0", "insert 2-2", "insert 4-5"} << "a:1 b:2 c:3 d:4 e:5 f:6";
    QTest::newRow("moved") << "a:1 b:2 c:3" << "c:3 a:1 b:2" << -1 << QStringList{"layout"}
                           << "c:3 a:1 b:2";
    // Traced: c leaves row 2, giving a b d; the layout change makes that d b a; x enters at row 1;
    // b is then at row 2, where its new value is reported.
    QTest::newRow("all at once") << "a:1 b:2 c:3 d:4" << "d:4 x:0 b:7 a:1" << -1
                                 << QStringList{"remove 2-2", "layout", "insert 1-1", "data 2-2"}
                                 << "d:4 x:0 b:7 a:1";
    // With rows on both sides but no key in common the model resets. The next two cases show that
    // an empty side does not count as this: they stay plain insertions and removals.
    QTest::newRow("no key survives") << "a:1 b:2" << "x:1 y:2" << -1 << QStringList{"reset"}
                                     << "x:1 y:2";
    QTest::newRow("from empty") << "" << "a:1 b:2" << -1 << QStringList{"insert 0-1"}
                                << "a:1 b:2";
    QTest::newRow("to empty") << "a:1 b:2" << "" << -1 << QStringList{"remove 0-1"} << "";
    // The second a is dropped along with its 3, so a ends at 2. The insertion of b is reported
    // before the change in row 0.
    QTest::newRow("repeated key keeps the first")
        << "a:1" << "a:2 b:1 a:3" << -1 << QStringList{"insert 1-1", "data 0-0"} << "a:2 b:1";
    // The value 5 takes a from row 0 to row 2. The move comes first, so the change is reported at
    // the new row.
    QTest::newRow("sorted: a new value moves its row")
        << "a:1 b:2 c:3" << "a:5 b:2 c:3" << 1 << QStringList{"layout", "data 2-2"}
        << "b:2 c:3 a:5";
    // The set lists c before a, yet no layout change is expected, because a and c keep their
    // relative places once sorted. d:10 goes last since 10 is compared as a number; as text it
    // would come before 2.
    QTest::newRow("sorted: new rows at their sorted places")
        << "a:1 c:3" << "c:3 b:2 d:10 a:1" << 1 << QStringList{"insert 1-1", "insert 3-3"}
        << "a:1 b:2 c:3 d:10";
}

void TestTableModel::reload()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(int, sortColumn);
    QFETCH(QStringList, events);
    QFETCH(QString, result);

    SampleTableModel model(kColumns, rows(before));
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    if (sortColumn >= 0)
        model.sort(sortColumn, Qt::AscendingOrder);
    // Taken after the sort and before the reload, on the number column, so that both the place and
    // the value of each old row can be followed.
    QHash<QString, QPersistentModelIndex> held;
    for (int row = 0; row < model.rowCount(); ++row)
        held.insert(model.cell(row, 0), model.index(row, 1));

    // Attached only now, so that the layout change of the first sort does not appear among the
    // events of the reload.
    ChangeLog log(&model);
    model.setRecords(rows(after));
    QCOMPARE(log.events, events);
    QCOMPARE(describe(model), result);

    // Every index held on a row follows it, or goes with it.
    for (auto it = held.cbegin(); it != held.cend(); ++it) {
        const int row = model.rowOf(it.key());
        // A row whose key is gone takes its indexes with it, and a reset makes all of them
        // invalid. Starting from an empty table nothing is held, and the loop does not run.
        if (row < 0 || log.events == QStringList{"reset"}) {
            QVERIFY2(!it.value().isValid(), qPrintable(it.key()));
        } else {
            QCOMPARE(it.value().row(), row);
            QCOMPARE(it.value().data().toString(), model.cell(row, 1));
        }
    }
}

// The start has two ties, a with c at 2 and b with d at 1, so these cases show whether the sort is
// stable as well as whether it is right.
void TestTableModel::sort_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("order");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<int>("layouts");

    // Start: "a:2 b:1 c:2 d:1 e:10".
    QTest::newRow("numbers, not texts") << 1 << int(Qt::AscendingOrder) << "b d a c e" << 1;
    // Just reversing the ascending result would give e c a d b. Expected is e a c b d: the values
    // run downwards while tied rows keep the order they had.
    QTest::newRow("descending keeps ties in order")
        << 1 << int(Qt::DescendingOrder) << "e a c b d" << 1;
    QTest::newRow("texts descending") << 0 << int(Qt::DescendingOrder) << "e d c b a" << 1;
    QTest::newRow("already in order: no signal") << 0 << int(Qt::AscendingOrder) << "a b c d e"
                                                 << 0;
    QTest::newRow("-1 leaves the order") << -1 << int(Qt::AscendingOrder) << "a b c d e" << 0;
    QTest::newRow("past the last column") << 2 << int(Qt::AscendingOrder) << "a b c d e" << 0;
}

void TestTableModel::sort()
{
    QFETCH(int, column);
    QFETCH(int, order);
    QFETCH(QString, keys);
    QFETCH(int, layouts);

    SampleTableModel model(kColumns, rows("a:2 b:1 c:2 d:1 e:10"));
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // Follows one row through the sort. In the first case c goes from row 2 to row 3, behind b, d
    // and a.
    const QPersistentModelIndex c = model.index(2, 1);
    ChangeLog log(&model);
    model.sort(column, Qt::SortOrder(order));
    QCOMPARE(keysOf(model), keys);
    QCOMPARE(log.events.count("layout"), layouts);
    // Together with the line above this says that nothing but layout changes came: a sort must not
    // report rows as removed, inserted or changed.
    QCOMPARE(log.events.size(), layouts);
    QCOMPARE(c.row(), model.rowOf("c"));
    // A column outside 0 and 1 is not remembered; the model then reports -1, the same as for no
    // sort.
    QCOMPARE(model.sortColumn(), column >= 0 && column < 2 ? column : -1);
}

void TestTableModel::reloadKeepsSelectionAndTopRow()
{
    ShownTable t;
    QVERIFY(QTest::qWaitForWindowExposed(&t.view));
    t.select({"k12", "k10"});
    // The scroll bar counts rows here, not pixels: the value 8 brings row 8, k08, to the top.
    t.view.verticalScrollBar()->setValue(8);
    QCOMPARE(keyAt(t.view, t.view.rowAt(0)), QString("k08"));

    // Rows go and come above the visible ones, and the selected two swap places.
    QVector<SampleRow> next = ShownTable::makeRows().mid(4);
    // mid(4) dropped k00 to k03, so index 6 is k10, index 8 is k12 and index 7 is k11, whose value
    // changes between the two.
    std::swap(next[6], next[8]);
    next[7].cells[1] = "changed";
    const QVector<SampleRow> added = rows("n1:1 n2:2 n3:3 n4:4 n5:5 n6:6");
    next = added + next;
    // Saved before the reload, while k08 is still the top row. With four rows gone and six added
    // above it, k08 moves from row 8 to row 10.
    const TableViewState state = TableViewState::save(&t.view);
    t.model.setRecords(next);

    // k12 now stands where k10 was: 6 in the remaining rows plus the 6 added ones is 12, and k10
    // follows at 14.
    QCOMPARE(t.model.rowOf("k12"), 12);
    QCOMPARE(t.model.rowOf("k10"), 14);
    // Checked before the restore on purpose of order: selection and current cell have to follow
    // their keys through the model's signals alone.
    QCOMPARE(selectedKeys(t.view), QStringList({"k10", "k12"}));
    QCOMPARE(keyAt(t.view, t.view.currentIndex().row()), QString("k10"));

    // The restore has to bring back the top row without disturbing the selection and current cell
    // that already survived.
    state.restore(&t.view);
    QCOMPARE(keyAt(t.view, t.view.rowAt(0)), QString("k08"));
    QCOMPARE(selectedKeys(t.view), QStringList({"k10", "k12"}));
    QCOMPARE(t.view.currentIndex(), t.model.index(t.model.rowOf("k10"), 1));
}

void TestTableModel::resortKeepsSelection()
{
    ShownTable t;
    QVERIFY(QTest::qWaitForWindowExposed(&t.view));
    t.select({"k03", "k05"});
    QHeaderView *header = t.view.horizontalHeader();
    {
        // A changed indicator would sort the view by itself. Blocked, it only sets the order to
        // descending, which the call to sortByColumn(1) below then reads from the header.
        QSignalBlocker block(header);
        header->setSortIndicator(1, Qt::DescendingOrder);
    }
    t.view.sortByColumn(1);
    QCOMPARE(t.model.cell(0, 0), QString("k39"));
    QCOMPARE(selectedKeys(t.view), QStringList({"k03", "k05"}));
    QCOMPARE(keyAt(t.view, t.view.currentIndex().row()), QString("k05"));

    // A reload keeps the sort the view asked for.
    t.model.setRecords(ShownTable::makeRows() + rows("k99:99"));
    // The new set arrived in ascending order with k99 at its end. Still sorted by number, largest
    // first, k99 is on top and k00 is last of the 41 rows.
    QCOMPARE(t.model.cell(0, 0), QString("k99"));
    QCOMPARE(t.model.cell(40, 0), QString("k00"));
    QCOMPARE(selectedKeys(t.view), QStringList({"k03", "k05"}));
}

void TestTableModel::swapResetsOnceAndStateComesBack()
{
    ShownTable t;
    QVERIFY(QTest::qWaitForWindowExposed(&t.view));
    t.select({"k20", "k21", "k30"});
    t.view.verticalScrollBar()->setValue(15);
    const TableViewState state = TableViewState::save(&t.view);
    QCOMPARE(state.selectedKeys, QVariantList({"k20", "k21", "k30"}));

    // Unlike a reload, a swap must tell the view one thing only, a reset. The spies on the four
    // finer signals show that none of them comes as well.
    QSignalSpy reset(&t.model, &QAbstractItemModel::modelReset);
    QSignalSpy data(&t.model, &QAbstractItemModel::dataChanged);
    QSignalSpy inserted(&t.model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&t.model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy layout(&t.model, &QAbstractItemModel::layoutChanged);
    QVector<SampleRow> next = ShownTable::makeRows();
    // Reversed, k39 is row 0 and k34 is row 5, the one removed. That moves k15 from row 15 to row
    // 23, so a restore by row number instead of by key would be noticed.
    std::reverse(next.begin(), next.end());
    next.remove(5); // k34
    t.model.swapRecords(next);
    QCOMPARE(reset.count(), 1);
    // Counts cannot be negative, so a sum of 0 means that each of the four is 0.
    QCOMPARE(data.count() + inserted.count() + removed.count() + layout.count(), 0);
    // A reset clears the view's selection, which is why the saved state is needed at all after a
    // swap.
    QVERIFY(selectedKeys(t.view).isEmpty());

    state.restore(&t.view);
    QCOMPARE(selectedKeys(t.view), QStringList({"k20", "k21", "k30"}));
    QCOMPARE(keyAt(t.view, t.view.currentIndex().row()), QString("k30"));
    QCOMPARE(keyAt(t.view, t.view.rowAt(0)), QString("k15"));

    // A key that is gone is left out.
    t.model.swapRecords(rows("k20:1 k99:2"));
    // The same saved state is applied a second time; restoring does not use it up. Of its three
    // keys only k20 is left to select.
    state.restore(&t.view);
    QCOMPARE(selectedKeys(t.view), QStringList({"k20"}));
}

void TestTableModel::sortedReload_data()
{
    QTest::addColumn<int>("modelColumn"); // the model's sort, ascending; -1 unsorted
    QTest::addColumn<int>("setColumn");   // the sort the set was built in
    QTest::addColumn<int>("setOrder");
    QTest::addColumn<QString>("set");
    QTest::addColumn<bool>("swap");
    QTest::addColumn<QString>("result");

    const int up = Qt::AscendingOrder, down = Qt::DescendingOrder;
    // A set in the model's order is taken as it comes: no second sort.
    QTest::newRow("in the model's order") << 1 << 1 << up << "a:1 b:2 c:2" << false << "a:1 b:2 c:2";
    QTest::newRow("in the model's order, swapped") << 1 << 1 << up << "a:1 b:2 c:2" << true << "a:1 b:2 c:2";
    QTest::newRow("unsorted model, set as it came") << -1 << -1 << down << "c:3 a:1" << false << "c:3 a:1";
    // The model was sorted otherwise meanwhile: it sorts the set again.
    QTest::newRow("other order") << 1 << 1 << down << "c:3 b:2 a:1" << false << "a:1 b:2 c:3";
    // The set came sorted by key, a b c. The model sorts by number and must reorder it to 1, 2, 3,
    // which is b c a.
    QTest::newRow("other column") << 1 << 0 << up << "a:3 b:1 c:2" << false << "b:1 c:2 a:3";
    QTest::newRow("other column, swapped") << 1 << 0 << up << "a:3 b:1 c:2" << true << "b:1 c:2 a:3";
    // The repeated key has to go before the sort. Sorted first, a:0 would lead, count as the first
    // a and push out a:3.
    QTest::newRow("other column, a repeated key keeps the first")
        << 1 << 0 << up << "a:3 b:1 a:0" << false << "b:1 a:3";
    // An unsorted model has no order to restore, so the set stays as given, even though its
    // numbers 1 and 0 are not ascending.
    QTest::newRow("the model forgot its sort") << -1 << 1 << up << "a:1 c:0" << false << "a:1 c:0";
}

void TestTableModel::sortedReload()
{
    QFETCH(int, modelColumn);
    QFETCH(int, setColumn);
    QFETCH(int, setOrder);
    QFETCH(QString, set);
    QFETCH(bool, swap);
    QFETCH(QString, result);

    // Each set in the table contains a, so one key always survives. A reload therefore has no
    // cause to reset, and a reset in the log tells a swap from a reload.
    SampleTableModel model(kColumns, rows("a:1 x:9"));
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.sort(modelColumn, Qt::AscendingOrder);
    ChangeLog log(&model);
    if (swap)
        model.swapSortedRecords(rows(set), setColumn, Qt::SortOrder(setOrder));
    else
        model.setSortedRecords(rows(set), setColumn, Qt::SortOrder(setOrder));
    QCOMPARE(describe(model), result);
    QCOMPARE(log.events.contains("reset"), swap);
}

// The answer has one entry for each key asked for, in the same order, and -1 where the key is
// invalid or not in the table.
void TestTableModel::rowsOfKeys_data()
{
    QTest::addColumn<QVariantList>("keys");
    QTest::addColumn<QVector<int>>("found");

    QTest::newRow("none") << QVariantList() << QVector<int>();
    QTest::newRow("no valid key") << QVariantList{QVariant(), QVariant()} << QVector<int>{-1, -1};
    QTest::newRow("a few, each scanned")
        << QVariantList{"k05", QVariant(), "zz", "k39", 7, "k00"} << QVector<int>{5, -1, -1, 39, -1, 0};
    QVariantList many;
    QVector<int> rows;
    // Fourteen keys from k00 to k39, each followed by an invalid one; with the two unknown ones
    // below that makes 30 keys in one call.
    for (int i = 0; i < 40; i += 3) {
        many << QString("k%1").arg(i, 2, 10, QChar('0')) << QVariant();
        rows << i << -1;
    }
    many << "zz" << 7;
    rows << -1 << -1;
    QTest::newRow("many, through one table") << many << rows;
}

void TestTableModel::rowsOfKeys()
{
    QFETCH(QVariantList, keys);
    QFETCH(QVector<int>, found);
    const SampleTableModel model(kColumns, ShownTable::makeRows());
    QCOMPARE(model.rowsOfKeys(keys), found);
}

// Each pair is compared in both directions. False both ways means the two count as equal in a
// sort.
void TestTableModel::rawLess_data()
{
    QTest::addColumn<QVariant>("left");
    QTest::addColumn<QVariant>("right");
    QTest::addColumn<bool>("less");    // left < right
    QTest::addColumn<bool>("greater"); // right < left

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const QDateTime noon(QDate(2024, 5, 1), QTime(12, 0));
    QTest::newRow("nothing first") << QVariant() << QVariant(-5) << true << false;
    QTest::newRow("nothing equals nothing") << QVariant() << QVariant() << false << false;
    QTest::newRow("numbers by value") << QVariant(2) << QVariant(10) << true << false;
    QTest::newRow("equal numbers") << QVariant(3) << QVariant(3.0) << false << false;
    QTest::newRow("int and double") << QVariant(2) << QVariant(2.5) << true << false;
    // Converted to unsigned, -1 would become this same maximum and the two would seem equal.
    QTest::newRow("negative and huge unsigned")
        << QVariant(-1) << QVariant(std::numeric_limits<quint64>::max()) << true << false;
    // A double cannot hold 2 to the 53rd plus 1; compared as doubles, these two would be equal.
    QTest::newRow("wide integers exactly")
        << QVariant(qint64(1) << 53) << QVariant((qint64(1) << 53) + 1) << true << false;
    // The plain < is false for NaN in both directions, which would make it equal to every number
    // and break the ordering a sort relies on. NaN therefore gets a fixed place before the
    // numbers.
    QTest::newRow("NaN before numbers") << QVariant(nan) << QVariant(-1e300) << true << false;
    QTest::newRow("NaN and NaN") << QVariant(nan) << QVariant(nan) << false << false;
    QTest::newRow("numbers before texts") << QVariant(10) << QVariant("1") << true << false;
    QTest::newRow("texts by code point") << QVariant("b") << QVariant("a") << false << true;
    QTest::newRow("date-times by time") << QVariant(noon) << QVariant(noon.addSecs(1)) << true
                                        << false;
    QTest::newRow("invalid date-time first") << QVariant(QDateTime()) << QVariant(noon) << true
                                             << false;
}

void TestTableModel::rawLess()
{
    QFETCH(QVariant, left);
    QFETCH(QVariant, right);
    QFETCH(bool, less);
    QFETCH(bool, greater);
    QCOMPARE(TableModelBase::rawLess(left, right), less);
    QCOMPARE(TableModelBase::rawLess(right, left), greater);
    // No value may be less than itself, NaN and the invalid variant included; sort algorithms need
    // this of their comparison.
    QVERIFY(!TableModelBase::rawLess(left, left));
}

QTEST_MAIN(TestTableModel)
#include "tst_tablemodel.moc"
