/*
 * Exercises the hardware list in two stages: first its table model alone, fed with hand-made
 * record maps, then the whole page against a fake console peer. The model tests hand setRecords()
 * a map by machine plus the row order as a list of keys, and read the outcome back through data
 * roles, signals and a view's selection. The page tests depend on an order of steps: the fixture
 * starts, rows are stored, LNetWork reloads, and only then is the page built. The page lives in an
 * inner block, so it is destroyed before the links of the shared LNetWork instance are closed and
 * before the fixture goes.
 */
#include "common/CafeFixture.h"
#include "common/Loopback.h"

#include "smartdata/HardwareLineDelegate.h"
#include "smartdata/HardwareList.h"
#include "smartdata/HardwareListModel.h"
#include "smartdata/HardwareListThObj.h"

#include "BlResources.h"
#include "connection/LNetWork.h"
#include "dataaccess/ReplyProblemLog.h"
#include "widgets/CellMarkup.h"
#include "widgets/VnAbstractTableView.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <QtTest>

using testpeer::Service;

namespace {

const QString kConsole = loopback::address(1);

// Mainboard, video and memory are the same in every record, so records differ just by machine and
// CPU unless a test sets more. An empty changecpu stands for a machine that reported no change.
HardwareRecord record(const QString &machine, const QString &cpu, const QString &changecpu = QString())
{
    HardwareRecord r;
    r.MACHINE = machine;
    r.cpu = cpu;
    r.changecpu = changecpu;
    r.mainboard = "B660M";
    r.video = "RTX 3060";
    r.memory = "16384";
    return r;
}

// The machine name is the key, so of two records with the same name the later one would replace
// the earlier.
HardwareMap map(const QVector<HardwareRecord> &records)
{
    HardwareMap m;
    for (const HardwareRecord &r : records)
        m.insert(r.MACHINE, r);
    return m;
}

// Gives the row order for setRecords(). Tests that expect PC01, PC02, PC03 as the unsorted order
// rely on the map being walked in ascending key order.
QVector<QString> keys(const HardwareMap &m)
{
    QVector<QString> out;
    for (auto it = m.constBegin(); it != m.constEnd(); ++it)
        out << it.key();
    return out;
}

// Lists column 0 from the top row down, so a comparison with it checks the row order as well as
// the content.
QStringList machines(const QAbstractItemModel &model)
{
    QStringList out;
    for (int row = 0; row < model.rowCount(); ++row)
        out << model.index(row, 0).data().toString();
    return out;
}

// selectedRows() counts a row when all its columns are selected, which is why the tests select
// with the Rows flag. The result is sorted because the selection's own order says nothing about
// the machines, and it would change when rows move.
QStringList selectedMachines(const QItemSelectionModel &selection)
{
    QStringList out;
    for (const QModelIndex &row : selection.selectedRows())
        out << row.data(Qt::UserRole).toString();
    out.sort();
    return out;
}

} // namespace

class TestHardwareList : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the tests, so the resources and the reconnect intervals are in place by the
    // time a page test reloads LNetWork.
    void initTestCase()
    {
        initBlResources();
        LNetWork::setReconnectIntervalsForTest(20, 20);
    }

    // A reported text is shown in place of the stored one as soon as it is not empty. The last row
    // guards against a comparison that ignores case: "I5-10400F" must appear as reported although
    // it differs from the stored text by one capital letter.
    void shownValue_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("changed");
        QTest::addColumn<QString>("shown");

        QTest::newRow("no report") << "i5-10400F" << "" << "i5-10400F";
        QTest::newRow("same text reported") << "i5-10400F" << "i5-10400F" << "i5-10400F";
        QTest::newRow("new part reported") << "i5-10400F" << "i7-12700F" << "i7-12700F";
        QTest::newRow("case counts") << "i5-10400F" << "I5-10400F" << "I5-10400F";
    }

    void shownValue()
    {
        QFETCH(QString, current);
        QFETCH(QString, changed);
        QFETCH(QString, shown);
        HardwareListModel model;
        const HardwareMap m = map({record("PC01", current, changed)});
        model.setRecords(m, keys(m));
        // One row is enough here: the display text, the raw value and the tooltip must all be
        // built from the same chosen text, not some from cpu and some from changecpu.
        const QModelIndex cpu = model.index(0, HardwareListModel::Cpu);
        QCOMPARE(cpu.data().toString(), shown);
        QCOMPARE(cpu.data(HardwareListModel::RawValueRole).toString(), shown);
        QVERIFY(cpu.data(Qt::ToolTipRole).toString().contains(shown));
        QCOMPARE(cpu.data(Qt::TextAlignmentRole).toInt(), 0x84);
        // Column 0 carries the machine name under UserRole too; selectedMachines() above reads it
        // there.
        QCOMPARE(model.index(0, 0).data(Qt::UserRole).toString(), QString("PC01"));
    }

    // Machine and CPU names come from other computers, so they must not be taken for formatting.
    // The cells are flagged as plain text for the drawing code, while the tooltip, which is read
    // as HTML, has its special characters escaped.
    void outsideTextsArePlain()
    {
        HardwareListModel model;
        HardwareRecord r = record("%i|/etc/passwd|x", "<b>bold</b> & %r|red");
        const HardwareMap m = map({r});
        model.setRecords(m, keys(m));
        // The loop ends before Rank, the button column, which holds no outside text.
        for (int column = 0; column < HardwareListModel::Rank; ++column)
            QVERIFY(model.index(0, column).data(cellmarkup::PlainTextRole).toBool());
        const QString tip = model.index(0, HardwareListModel::Cpu).data(Qt::ToolTipRole).toString();
        // The "%r|red" part passes unchanged, since it means nothing in HTML; just the angle
        // brackets and the ampersand are replaced.
        QVERIFY(tip.contains("&lt;b&gt;bold&lt;/b&gt; &amp; %r|red"));
        QVERIFY(!tip.contains("<b>"));
    }

    // The model cuts a text to the width of its column in the view it was given through setView(),
    // so the view has to be connected before the texts are read.
    void longTextsAreCut()
    {
        VnAbstractTableView view;
        HardwareListModel model;
        view.setTableModel(&model);
        model.setView(&view);
        HardwareRecord r = record("PC01", QString(200, 'x'));
        r.memory = QString(200, 'm');
        const HardwareMap m = map({r});
        model.setRecords(m, keys(m));
        view.setColumnWidth(HardwareListModel::Cpu, 120);
        // The cut applies to the display text alone. The tooltip still holds all 200 characters,
        // and the memory column is left uncut although its text is just as long.
        const QString shown = model.index(0, HardwareListModel::Cpu).data().toString();
        QVERIFY(shown.endsWith(QChar(0x2026)));
        QVERIFY(shown.size() < 200);
        QVERIFY(model.index(0, HardwareListModel::Cpu).data(Qt::ToolTipRole).toString().contains(QString(200, 'x')));
        QCOMPARE(model.index(0, HardwareListModel::Memory).data().toString(), QString(200, 'm'));
        view.setColumnWidth(HardwareListModel::Cpu, 2); // narrower than the ellipsis
        // At this width either nothing or a single character may remain; a negative or wrapped
        // length would show up here as a longer text.
        QVERIFY(model.index(0, HardwareListModel::Cpu).data().toString().size() <= 1);
    }

    // A view keeps its scroll position, selection and current row when a reload is announced as
    // small changes, and loses them on a model reset. The model tester checks along the way that
    // each announcement matches the rows.
    void reloadAnnouncesOnlyWhatChanged()
    {
        HardwareListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        HardwareMap m = map({record("PC01", "a"), record("PC02", "b"), record("PC03", "c")});
        model.setRecords(m, keys(m));
        // The spies are attached after the first fill, so the insertion of the three starting rows
        // is not counted.
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        QSignalSpy refresh(&model, &HardwareListModel::refreshSelect);

        m["PC02"].changecpu = "b2";
        model.setRecords(m, keys(m));
        // PC02 sits at row 1, and the one announced range begins and ends there; the rows around
        // it stay silent.
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed[0][0].toModelIndex().row(), 1);
        QCOMPARE(changed[0][1].toModelIndex().row(), 1);
        QCOMPARE(refresh.size(), 1);

        changed.clear();
        model.setRecords(m, keys(m)); // nothing new
        QCOMPARE(changed.size(), 0);

        m.remove("PC01");
        m.insert("PC04", record("PC04", "d"));
        model.setRecords(m, keys(m));
        // One machine leaves and one arrives, so the row count is three before and after.
        // Comparing counts would miss this; the model has to compare the keys.
        QCOMPARE(removed.size(), 1);
        QCOMPARE(inserted.size(), 1);
        QCOMPARE(reset.size(), 0);
        QCOMPARE(machines(model), QStringList({"PC02", "PC03", "PC04"}));
    }

    void sortIsKeptOverReloads()
    {
        HardwareListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Were this sort remembered, the first fill would come out as PC02, PC04, PC03, PC01
        // instead of the key order expected below.
        model.sort(HardwareListModel::Cpu, Qt::AscendingOrder); // no rows: not remembered
        HardwareMap m = map({record("PC01", "c"), record("PC02", "a"), record("PC03", "b"), record("PC04", "a")});
        model.setRecords(m, keys(m));
        QCOMPARE(machines(model), QStringList({"PC01", "PC02", "PC03", "PC04"}));
        model.sort(HardwareListModel::Rank, Qt::AscendingOrder); // the button column keeps the order
        QCOMPARE(machines(model), QStringList({"PC01", "PC02", "PC03", "PC04"}));
        model.sort(HardwareListModel::Cpu, Qt::DescendingOrder);
        QCOMPARE(machines(model), QStringList({"PC01", "PC03", "PC02", "PC04"})); // equal values keep their order
        // The sort goes by the shown text, not by the stored one: PC02 now shows "z", and the
        // remembered descending order lifts it from third place to first without another sort()
        // call.
        m["PC02"].changecpu = "z";
        model.setRecords(m, keys(m));
        QCOMPARE(machines(model), QStringList({"PC02", "PC01", "PC03", "PC04"}));
    }

    // Rows are selected by position, but what the user picked is machines. When a reload moves the
    // rows, the selection must move with them.
    void selectionFollowsMachines()
    {
        QTableView view;
        HardwareListModel model;
        view.setModel(&model);
        view.setSelectionBehavior(QAbstractItemView::SelectRows);
        HardwareMap m;
        for (int i = 0; i < 6; ++i)
            m.insert(QString("PC0%1").arg(i), record(QString("PC0%1").arg(i), QString(QChar('a' + i))));
        model.setRecords(m, keys(m));
        model.sort(HardwareListModel::Cpu, Qt::AscendingOrder);
        QItemSelectionModel *selection = view.selectionModel();
        // The CPUs run from "a" for PC00 to "f" for PC05, so after the ascending sort a row's
        // number equals its machine's number.
        for (int row : {1, 2, 4})
            selection->select(model.index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        QCOMPARE(selectedMachines(*selection), QStringList({"PC01", "PC02", "PC04"}));

        // The CPUs change so that every row moves.
        for (int i = 0; i < 6; ++i)
            m[QString("PC0%1").arg(i)].changecpu = QString(QChar('z' - i));
        // PC00 now shows "z" and PC05 "u", so the ascending order turns round and row i goes to 5
        // - i. The selected rows 1, 2 and 4 become 4, 3 and 1; a selection kept by position would
        // name PC04, PC03 and PC01.
        model.setRecords(m, keys(m));
        QCOMPARE(machines(model), QStringList({"PC05", "PC04", "PC03", "PC02", "PC01", "PC00"}));
        QCOMPARE(selectedMachines(*selection), QStringList({"PC01", "PC02", "PC04"}));

        // A selected machine that leaves leaves the selection.
        m.remove("PC02");
        model.setRecords(m, keys(m));
        QCOMPARE(selectedMachines(*selection), QStringList({"PC01", "PC04"}));
    }

    // An index that is not valid yields an empty result, and for a valid one the row alone counts,
    // so any column of it will do.
    void recordAt()
    {
        HardwareListModel model;
        const HardwareMap m = map({record("PC01", "a")});
        model.setRecords(m, keys(m));
        QVERIFY(!model.recordAt(QModelIndex()));
        const auto row = model.recordAt(model.index(0, 5));
        QCOMPARE(row->MACHINE, QString("PC01"));
        // A record handed out stays as it was when the list changes.
        HardwareMap changed = m;
        changed["PC01"].cpu = "new";
        // After this call the model holds the new CPU while the earlier handle still reads "a", so
        // a caller may keep a record across a reload.
        model.setRecords(changed, keys(changed));
        QCOMPARE(row->cpu, QString("a"));
        QCOMPARE(model.recordAt(model.index(0, 0))->cpu, QString("new"));
        QVERIFY(model.headerData(0, Qt::Vertical, Qt::DisplayRole).isNull());
        QCOMPARE(model.headerData(0, Qt::Vertical, Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
    }

    // Checks the division of the page's width: long part names must be readable in full, the short
    // columns must keep what they need, and the table must still fit without scrolling sideways.
    void namesTakeTheRoomTheShortColumnsLeave()
    {
        CafeFixture cafe;
        QString error;
        QVERIFY2(cafe.setUp({kConsole}, &error), qPrintable(error));
        QVariantList row = testpeer::cafe::hardwareRow("PC001", "Intel(R) Core(TM) i5-12400F");
        // Positions 4 and 7 are overwritten so that mainboard and video get long names as well,
        // and all three name columns are put to the test.
        row[4] = "MSI MAG B660M MORTAR WIFI";
        row[7] = "NVIDIA GeForce RTX 3060 Ti";
        QVERIFY(testpeer::cafe::addHardware(cafe.console(), {row}, &error));
        // Follows the storing of the row, so that the page's first load already finds it.
        QVERIFY(LNetWork::instance()->reload());
        {
            HardwareList page;
            page.resize(1200, 532);
            page.show();
            QVERIFY(QTest::qWaitForWindowExposed(&page));
            QTRY_COMPARE_WITH_TIMEOUT(page.model()->rowCount(), 1, 20000);
            auto *view = page.findChild<QTableView *>("table");
            QTRY_VERIFY(view->isVisible());
            // The width each column's texts need (QTableView hides the hint).
            const QAbstractItemView *table = view;
            for (int column : {HardwareListModel::Mainboard, HardwareListModel::Cpu, HardwareListModel::Video}) {
                const QModelIndex cell = page.model()->index(0, column);
                // A text equal to its raw value has not been cut, which is checked before the
                // widths are compared.
                QCOMPARE(cell.data().toString(), cell.data(HardwareListModel::RawValueRole).toString());
                QVERIFY2(view->columnWidth(column) >= table->sizeHintForColumn(column),
                         qPrintable(QString("column %1: %2 < %3")
                                        .arg(column)
                                        .arg(view->columnWidth(column))
                                        .arg(table->sizeHintForColumn(column))));
            }
            // The short columns keep what their texts and the button need.
            for (int column : {HardwareListModel::Machine, HardwareListModel::Memory})
                QVERIFY(view->columnWidth(column) >= table->sizeHintForColumn(column));
            // This column draws a button and not a text, so its lower limit is the button's width.
            QVERIFY(view->columnWidth(HardwareListModel::Rank) >= HardwareLineDelegate::kButtonWidth);
            // A maximum of 0 means that the columns together are no wider than the visible area.
            // Without this check, columns that were simply too wide would pass the tests above.
            QCOMPARE(view->horizontalScrollBar()->maximum(), 0);

            // A reload that brings a longer name widens its column (the texts'
            // widths are measured again when the rows change).
            const int machineWidth = view->columnWidth(HardwareListModel::Machine);
            QVERIFY(testpeer::cafe::addHardware(
                cafe.console(),
                {testpeer::cafe::hardwareRow("PC-RECEPTION-LONG-NAME-001", "Intel(R) Core(TM) i3")}, &error));
            // The reload finishes later, through the event loop, hence the waiting comparison for
            // the second row.
            page._reloadSection();
            QTRY_COMPARE_WITH_TIMEOUT(page.model()->rowCount(), 2, 20000);
            QVERIFY(view->columnWidth(HardwareListModel::Machine) > machineWidth);
            QVERIFY(view->columnWidth(HardwareListModel::Machine)
                    >= table->sizeHintForColumn(HardwareListModel::Machine));
        }
        // The page is gone by now and the fake console still runs, so the links close with nobody
        // using them.
        LNetWork::instance()->closeDbLinks();
        LNetWork::instance()->closeExtLinks();
    }

    void pageAgainstThePeer()
    {
        CafeFixture cafe;
        QString error;
        QVERIFY2(cafe.setUp({kConsole}, &error), qPrintable(error));
        QVector<QVariantList> hardware;
        for (int i = 0; i < 5; ++i)
            hardware << testpeer::cafe::hardwareRow(QString("PC%1").arg(i), QString("Intel Core i5-1%1400F").arg(i));
        QVERIFY(testpeer::cafe::addHardware(cafe.console(), hardware, &error));
        // PC3 reports a new CPU and leaves its other parts empty, which count as not reported.
        QVERIFY(testpeer::cafe::insertRows(cafe.console(), int(Service::Management), "tPcHdInfoChange",
                                           {"MACHINE", "cpu", "mainboard", "memory", "disk", "video", "netcard",
                                            "camera", "modifytime"},
                                           {{"PC3", "Intel Core i9-13900K", "", "", "", "", "", "", 1700000999}},
                                           &error));
        QVERIFY(LNetWork::instance()->reload());
        {
            HardwareList page;
            page.resize(920, 532);
            // Hidden, the list leaves the worker's records where they are; shown, it takes them at once.
            QSignalSpy loaded(&page, &HardwareList::_thFinished);
            // The signal tells that the worker is done, and the model must still be empty as long
            // as the page is hidden.
            QVERIFY(loaded.wait(20000));
            QCOMPARE(page.model()->rowCount(), 0);
            page.show();
            // A plain comparison, with no waiting: the rows have to be there when show() returns.
            QCOMPARE(page.model()->rowCount(), 5);
            QCOMPARE(page.model()->index(3, HardwareListModel::Cpu).data(HardwareListModel::RawValueRole).toString(),
                     QString("Intel Core i9-13900K"));
            auto *table = page.findChild<QTableView *>("table");
            QVERIFY(table->isVisible());
            // Table and hint take turns: one is visible when there are machines, the other when
            // there are none.
            QVERIFY(!page.findChild<QWidget *>("hintLable")->isVisible());
            table->selectionModel()->select(page.model()->index(3, 0),
                                            QItemSelectionModel::Select | QItemSelectionModel::Rows);
            QCOMPARE(page.selectedMachines(), QVector<QString>{"PC3"});

            // Attached before acceptChanges(), so that it is listening when the reload that call
            // starts comes to its end.
            QSignalSpy finished(&page, &HardwareList::_thFinished);
            const auto outcome = page.acceptChanges();
            QVERIFY(outcome.ok());
            QCOMPARE(outcome.accepted, 1);
            QVERIFY(finished.wait(20000)); // the reload from scratch
            QCOMPARE(page.model()->index(3, HardwareListModel::Cpu).data(HardwareListModel::RawValueRole).toString(),
                     QString("Intel Core i9-13900K"));
            // With the report gone from the change table, the i9 text compared above no longer
            // comes from there: it has been written into the machine's own record.
            QCOMPARE(cafe.console().query(Service::Management, "select count(*) from tPcHdInfoChange").value(0).value(0).toInt(), 0);

            // Every machine gone: the hint picture instead of the table.
            QVERIFY(cafe.console().exec(Service::Management, "delete from tPcHdInfo"));
            page._reloadSection();
            QTRY_COMPARE_WITH_TIMEOUT(page.model()->rowCount(), 0, 20000);
            QVERIFY(!table->isVisible());
            QVERIFY(page.findChild<QWidget *>("hintLable")->isVisible());
        }
        LNetWork::instance()->closeDbLinks();
        LNetWork::instance()->closeExtLinks();
    }
};

// The tests show real widgets, so they need the full application object that this macro creates.
QTEST_MAIN(TestHardwareList)
#include "tst_hardwarelist.moc"
