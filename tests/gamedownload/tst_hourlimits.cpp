// The hourly limit box against the game manager of a test peer on this
// process's loopback block.
#include "DownloadDialogTest.h"

#include "widgets/PageBase.h"

#include <QHeaderView>
#include <QScrollBar>

using namespace dialogtest;

// Runs the hour limit dialog against the limits stored on a test peer, then compares the table
// texts, the stored rows or the reported message. A test seeds limits or leaves the table empty,
// opens the dialog, which reads them, and ends it with yes or no. The dialog deletes itself on
// closing, so each test holds it in a QPointer and waits for that to become null before it
// returns. Faults are set after the dialog is built, so they hit the save and not the load. The
// peer, the parent widget and the collected messages come from the base class.
class TestHourLimits : public DownloadDialogTest
{
    Q_OBJECT

private slots:
    void hourTexts();
    void menuActionsSetTheSelectedHours();
    void emptyTableSavesTheDefaults();
    void noSelectionNoMenu();
    void hourTableFitsTheBox();
    void speedMenuFitsTheScreen();
    void highlightedEntryReads();
    void failedHourSaveIsReported_data();
    void failedHourSaveIsReported();
};

void TestHourLimits::hourTexts()
{
    QString error;
    // Each row is hour, update switch and bytes per second. Hour 24 lies past the last table row
    // and must leave the 24 hours as they are.
    QVERIFY(testpeer::gamemgr::addSpeedLimits(
        m_cafe.console(), {{0, 1, 12345}, {1, 0, 500}, {2, 1, 0}, {3, 1, 10485760}, {24, 0, 1}}, &error));
    // Made with new, because the dialog deletes itself when it closes; on the stack it would be
    // destroyed twice.
    auto *dialog = new SrcDownloadTimeSetDlg(&m_parent);
    QPointer<SrcDownloadTimeSetDlg> guard(dialog);
    QTableWidget *table = hourTable(dialog);
    QCOMPARE(table->rowCount(), 24);
    QCOMPARE(table->columnCount(), 3);
    QCOMPARE(table->horizontalHeaderItem(1)->text(), QStringLiteral("允许更新"));
    QCOMPARE(table->item(0, 0)->text(), QStringLiteral("00：00-00：59"));
    QCOMPARE(table->item(23, 0)->text(), QStringLiteral("23：00-23：59"));
    // Hours 0 to 3 show their stored rows, while hour 4 has none and shows the default, updates
    // allowed at 10 MB/S.
    const QStringList updates = {"是", "否", "是", "是", "是"};
    // Units step by 1024 with two decimals: 12345 / 1024 = 12.06 KB, 500 stays in bytes, and 0
    // means no limit.
    const QStringList speeds = {"12.06KB/S", "500.00B/S", "不限速", "10.00MB/S", "10.00MB/S"};
    for (int h = 0; h < 5; ++h) {
        QCOMPARE(table->item(h, 1)->text(), updates[h]);
        QCOMPARE(table->item(h, 2)->text(), speeds[h]);
    }
    QCOMPARE(dialog->hours()[1].enableupdate, false);
    QCOMPARE(dialog->hours()[23].speed, SrcDownloadTimeSetDlg::kDefaultSpeed);
    dialog->onNoBtnClicked();
    // The deletion needs the event loop, which this macro keeps running while it waits.
    QTRY_VERIFY(!guard);
}

void TestHourLimits::menuActionsSetTheSelectedHours()
{
    auto *dialog = new SrcDownloadTimeSetDlg(&m_parent);
    QPointer<SrcDownloadTimeSetDlg> guard(dialog);
    dialog->show();
    QTableWidget *table = hourTable(dialog);
    // An entry carries its limit in bytes as its data, with 0 for no limit.
    QCOMPARE(actionNamed(dialog->speedMenu(), QStringLiteral("不限速"))->data().toInt(), 0);
    QCOMPARE(dialog->speedMenu()->actions().size(), 16);
    QCOMPARE(dialog->updateMenu()->actions().size(), 2);

    // Selects the rows of hours 0 to 7 across all three columns.
    table->setRangeSelected(QTableWidgetSelectionRange(0, 0, 7, 2), true);
    // Triggering the action directly changes the selected hours without opening the menu, which
    // would block the test.
    actionNamed(dialog->speedMenu(), QStringLiteral("不限速"))->trigger();
    // setRangeSelected adds to what is selected, so without this the next actions would also
    // change the other hours from 0 to 7.
    table->clearSelection();
    table->setRangeSelected(QTableWidgetSelectionRange(3, 0, 3, 2), true);
    // Adds hour 5 to hour 3, leaving hour 4 out, so the actions are checked on a selection with a
    // gap.
    table->setRangeSelected(QTableWidgetSelectionRange(5, 0, 5, 2), true);
    actionNamed(dialog->updateMenu(), QStringLiteral("否"))->trigger();
    // Works on the same two hours as the action before, which shows that an action keeps the
    // selection.
    actionNamed(dialog->speedMenu(), QStringLiteral("100KB/S"))->trigger();
    for (int h = 0; h < 24; ++h) {
        // Three groups result: 3 and 5 have updates off and 100 KB/S, the rest of 0 to 7 has no
        // limit, and from 8 on the defaults stand.
        const bool eight = h < 8, picked = h == 3 || h == 5;
        QCOMPARE(table->item(h, 1)->text(), picked ? QStringLiteral("否") : QStringLiteral("是"));
        QCOMPARE(table->item(h, 2)->text(),
                 picked      ? QStringLiteral("100.00KB/S")
                     : eight ? QStringLiteral("不限速")
                             : QStringLiteral("10.00MB/S"));
    }
    dialog->onYesBtnClicked();
    QTRY_VERIFY(!guard);
    const QVector<QVariantList> stored = hours();
    QCOMPARE(stored.size(), 24);
    for (int h = 0; h < 24; ++h) {
        const bool eight = h < 8, picked = h == 3 || h == 5;
        // The limit is stored in bytes: 100 KB/S becomes 100 * 1024 = 102400.
        QCOMPARE(stored[h], (QVariantList{h, picked ? 0 : 1, picked ? 102400 : eight ? 0 : 10485760}));
    }
}

void TestHourLimits::emptyTableSavesTheDefaults()
{
    auto *dialog = new SrcDownloadTimeSetDlg(&m_parent);
    QPointer<SrcDownloadTimeSetDlg> guard(dialog);
    // Nothing was changed, yet all 24 hours are written: a save stores the whole table, not just
    // edited rows.
    dialog->onYesBtnClicked();
    QTRY_VERIFY(!guard);
    const QVector<QVariantList> stored = hours();
    QCOMPARE(stored.size(), 24);
    for (int h = 0; h < 24; ++h)
        QCOMPARE(stored[h], (QVariantList{h, 1, 10485760}));
}

// The signal is emitted by hand in place of a right click, so the slot runs before emit returns.
void TestHourLimits::noSelectionNoMenu()
{
    auto *dialog = new SrcDownloadTimeSetDlg(&m_parent);
    QPointer<SrcDownloadTimeSetDlg> guard(dialog);
    dialog->show();
    QTableWidget *table = hourTable(dialog);
    table->clearSelection();
    // With nothing selected the slot returns without opening the (modal) menu.
    emit table->customContextMenuRequested(QPoint(5, 5));
    QVERIFY(!dialog->contextMenu()->isVisible());
    dialog->onNoBtnClicked();
    QTRY_VERIFY(!guard);
}

void TestHourLimits::hourTableFitsTheBox()
{
    QString error;
    // The widest texts the menu sets.
    QVERIFY(testpeer::gamemgr::addSpeedLimits(m_cafe.console(), {{0, 1, 819200}, {1, 0, 20971520}, {2, 1, 0}},
                                              &error));
    auto *dialog = new SrcDownloadTimeSetDlg(&m_parent);
    QPointer<SrcDownloadTimeSetDlg> guard(dialog);
    dialog->show();
    // Column widths are settled only once the window has been laid out and shown.
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    QTableWidget *table = hourTable(dialog);
    QCOMPARE(table->item(0, 2)->text(), QStringLiteral("800.00KB/S"));
    // Called through the base class because QTableView makes its own sizeHintForColumn protected,
    // while the one in QAbstractItemView is public.
    const auto needs = [table](int column) {
        const QAbstractItemView *view = table;
        // A column must hold its widest cell and its header text, whichever needs more.
        return qMax(view->sizeHintForColumn(column), table->horizontalHeader()->sectionSizeHint(column));
    };
    // The hours and the switch show their texts whole; the limit takes the
    // rest of the width, and nothing lies beyond it.
    for (int column : {0, 1}) {
        QTRY_VERIFY2(table->columnWidth(column) >= needs(column),
                     qPrintable(QString("column %1: %2 < %3")
                                    .arg(column)
                                    .arg(table->columnWidth(column))
                                    .arg(needs(column))));
    }
    // An exact match with the viewport rules out both an unused strip at the right and columns
    // that run past the edge.
    QTRY_COMPARE(table->columnWidth(0) + table->columnWidth(1) + table->columnWidth(2),
                 table->viewport()->width());
    QCOMPARE(table->horizontalScrollBar()->maximum(), 0);
    dialog->onNoBtnClicked();
    QTRY_VERIFY(!guard);
}

void TestHourLimits::speedMenuFitsTheScreen()
{
    auto *dialog = new SrcDownloadTimeSetDlg(&m_parent);
    QPointer<SrcDownloadTimeSetDlg> guard(dialog);
    // Three fifths of an 800-pixel screen: room for the row it opens from and
    // a task bar, so that it opens whole beside any row of the table.
    QMenu *speeds = dialog->speedMenu();
    // The size hint is enough to measure the menu, so it need not be opened.
    QVERIFY2(speeds->sizeHint().height() <= 480, qPrintable(QString::number(speeds->sizeHint().height())));
    // One column: the entries stand in their order, one under the other.
    const QList<QAction *> actions = speeds->actions();
    // In a menu of several columns the first entry of a new column would be back at the top, and
    // this compare would fail there.
    for (int i = 1; i < actions.size(); ++i)
        QVERIFY(speeds->actionGeometry(actions[i]).top() > speeds->actionGeometry(actions[i - 1]).top());
    dialog->onNoBtnClicked();
    QTRY_VERIFY(!guard);
}

void TestHourLimits::highlightedEntryReads()
{
    // Opened from the page, whose white style sheet reaches the menus too.
    PageBase page;
    page.resize(800, 600);
    page.show();
    // The page is the parent, since a style sheet passes from a widget to its children.
    auto *dialog = new SrcDownloadTimeSetDlg(&page);
    QPointer<SrcDownloadTimeSetDlg> guard(dialog);
    dialog->show();
    QMenu *speeds = dialog->speedMenu();
    // popup returns at once, while exec would block until the menu closes.
    speeds->popup(QPoint(20, 20));
    QTRY_VERIFY(speeds->isVisible());
    for (const QString &text : {QStringLiteral("不限速"), QStringLiteral("1MB/S")}) {
        QAction *entry = actionNamed(speeds, text);
        // Highlights the entry as the mouse would, without depending on where the pointer is.
        speeds->setActiveAction(entry);
        const QImage image = speeds->grab().toImage();
        // Cut to the image, so that no pixel outside it is read.
        const QRect rect = speeds->actionGeometry(entry) & image.rect();
        // Both start at the opposite end, so the first pixel sets them. Text in the colour of its
        // highlight would give a difference near 0.
        int darkest = 255, lightest = 0;
        for (int y = rect.top(); y <= rect.bottom(); ++y) {
            for (int x = rect.left(); x <= rect.right(); ++x) {
                const int grey = qGray(image.pixel(x, y));
                darkest = qMin(darkest, grey);
                lightest = qMax(lightest, grey);
            }
        }
        // The text stands out of the highlight.
        QVERIFY2(lightest - darkest >= 96,
                 qPrintable(QString("%1: %2 to %3").arg(text).arg(darkest).arg(lightest)));
    }
    speeds->hide();
    dialog->onNoBtnClicked();
    QTRY_VERIFY(!guard);
}

// A row uses either the list of refused hours or one unanswered hour, with -1 for none, as 0 is a
// valid hour.
void TestHourLimits::failedHourSaveIsReported_data()
{
    QTest::addColumn<QVector<int>>("refused");
    QTest::addColumn<int>("unanswered");
    QTest::addColumn<QString>("message");
    QTest::newRow("no reply at the first hour")
        << QVector<int>() << 0
        << "错误:分时段限速没有全部保存: 游戏管理服务在保存时段 00：00-00：59 时没有响应,此后的时段没有保存,"
           "请稍后再试.";
    // A refusal doesn't end the save: the later hours are still written and the message lists each
    // refused one. 22 of the 24 hours are stored.
    QTest::newRow("two hours refused") << QVector<int>{3, 15} << -1
                                       << "错误:分时段限速没有全部保存: 游戏管理服务拒绝了时段 "
                                          "03：00-03：59、15：00-15：59.";
    // Without a reply the save stops there, so hours 0 to 6 are stored, 7 in all.
    QTest::newRow("no reply at a later hour")
        << QVector<int>() << 7
        << "错误:分时段限速没有全部保存: 游戏管理服务在保存时段 07：00-07：59 时没有响应,此后的时段没有保存,"
           "请稍后再试.";
}

void TestHourLimits::failedHourSaveIsReported()
{
    QFETCH(QVector<int>, refused);
    QFETCH(int, unanswered);
    QFETCH(QString, message);
    auto *dialog = new SrcDownloadTimeSetDlg(&m_parent);
    QPointer<SrcDownloadTimeSetDlg> guard(dialog);
    dialog->show();
    // An hour's write ends in "TIMES=<hour>" (update) or starts its values with "(<hour>," (insert).
    const auto writesHour = [](const Request &r, int hour) {
        // Both patterns close off the number: endsWith keeps TIMES=1 from matching hour 15, and
        // the comma does the same for the inserted values.
        return writes("tSpeedLimit")(r)
            && (r.sql.endsWith(QStringLiteral("TIMES=%1").arg(hour))
                || r.sql.contains(QStringLiteral("values (%1,").arg(hour)));
    };
    // The predicate copies what it captures, since the peer runs it later, during the save. An
    // unanswered hour gets silence, a refused one an error reply.
    const testpeer::Faults fault = failing(
        [unanswered, refused, writesHour](const Request &r) {
            if (unanswered >= 0)
                return writesHour(r, unanswered);
            return std::any_of(refused.cbegin(), refused.cend(), [&](int h) { return writesHour(r, h); });
        },
        unanswered >= 0);
    m_cafe.console().setFaults(Service::GameManager, PeerPort::Db, fault);
    dialog->onYesBtnClicked();
    QCoreApplication::processEvents();
    // A save that failed in part leaves the dialog open, so the user can try again without
    // entering the hours anew.
    QVERIFY(guard);
    QVERIFY(dialog->isVisible());
    QCOMPARE(m_messages, QStringList{message});
    // What the message says was saved is stored.
    QCOMPARE(hours().size(), unanswered >= 0 ? unanswered : 24 - refused.size());
    // Closing with no writes nothing, so it works with the fault still in place.
    dialog->onNoBtnClicked();
    QTRY_VERIFY(!guard);
}

QTEST_MAIN(TestHourLimits)
#include "tst_hourlimits.moc"
