// The ad radar page and its desktop tab against a fake security centre: the
// empty log's picture, failed reads, deletes (the exact statements, a failure
// in the middle, the records the menu opened on), deleting the whole log, the
// sort by type code, the selection across refreshes, and a bounded end.
#include "AdLogCafe.h"

#include "common/Loopback.h"

#include "monitor/adradar/ADDesktop.h"
#include "monitor/adradar/ADDesktopModel.h"
#include "monitor/adradar/ADEventModel.h"
#include "monitor/adradar/ADEventTab.h"
#include "monitor/adradar/AdLogThread.h"
#include "monitor/adradar/AdRadarPage.h"

#include "dataaccess/ReplyProblemLog.h"
#include "resources/BlResources.h"
#include "widgets/CImageLabel.h"
#include "widgets/CellMarkup.h"
#include "widgets/VnAbstractTableView.h"
#include "widgets/VnMessageBox.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QHeaderView>
#include <QMenu>
#include <QStackedWidget>
#include <QtTest>

#include <atomic>

using testpeer::Faults;

namespace {

const QString kConsole = loopback::address(1);
// Compared with contains(), so a read that goes on after the table name still matches this text.
const QString kSelect = QStringLiteral("select pcname,title,type,processpath,happentime,inserttime from tAdRadarLog");

// The menu's action with this text, triggered as the operator would.
ADDesktop::MenuRunner choose(const QString &text, std::function<void()> whileOpen = nullptr)
{
    // Runs whileOpen first, so a test can change the model or the selection before the action
    // fires. Both captures are copies because the runner outlives this call. The text must match
    // exactly: with no such action nothing is triggered, and the test sees that as a missing
    // delete.
    return [text, whileOpen](QMenu &menu) {
        if (whileOpen)
            whileOpen();
        const QList<QAction *> actions = menu.actions();
        for (QAction *action : actions) {
            if (action->text() == text)
                action->trigger();
        }
    };
}

// Keeps the delete statements in the order they were sent. The log thread goes on reading during a
// test, so its selects can turn up between the deletes a test compares.
QStringList deletes(const QStringList &sent)
{
    QStringList out;
    for (const QString &s : sent) {
        if (s.startsWith(QLatin1String("delete")))
            out.append(s);
    }
    return out;
}

} // namespace

// QtTest runs init() and cleanup() around each test slot, so a test starts with a freshly set up
// cafe, no recorded messages and no queued answers. Most tests make a tab with shownTab(), change
// the log on the console, and use nextPass() to let the tab's own thread pick the change up.
class TestAdDesktop : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void pageStartsOnTheDesktopTab();
    void navigationButtonsPointer();
    void emptyLogShowsThePicture();
    void failedReadKeepsTheRows();
    void cellsAndTypeNames();
    void sortsByTypeCode();
    void selectionSurvivesRefreshes();
    void secondOfThreeDeletesFails();
    void menuActsOnTheRecordsItOpenedOn();
    void noMenuWithoutSelection();
    void deleteAllAsksFirst();
    void destroyingTheTabWaitsForThePass();
    void tabsComeAndGoWhilePassesRun();

private:
    // A tab that has shown its first read.
    std::unique_ptr<ADDesktop> shownTab();
    // Waits for the next complete pass to be shown.
    bool nextPass(ADDesktop &tab);

    AdLogCafe m_cafe;
    // Not reset between tests, since nextPass() compares it only with a value it has just read.
    // Tests that install their own pass hook leave it standing still, so nextPass() would time out
    // in them.
    std::atomic<int> m_passes{0}; // passes ended, counted on the log threads
    QStringList m_messages; // the message boxes shown, "title: text"
    QVector<int> m_answers; // answers for the next boxes; 1 when none
};

void TestAdDesktop::initTestCase()
{
    initBlResources();
    LNetWork::setReconnectIntervalsForTest(20, 20);
}

void TestAdDesktop::init()
{
    // Set anew before each test because tabsComeAndGoWhilePassesRun() lowers it to 1 and cleanup()
    // doesn't put it back.
    AdLogThread::setIntervalForTest(30);
    AdLogThread::setPassHookForTest([this](int) { ++m_passes; });
    ReplyProblemLog::resetForTest();
    QString error;
    QVERIFY2(m_cafe.setUp(kConsole, &error), qPrintable(error));
    m_messages.clear();
    m_answers.clear();
    // Stands in for the operator: records the box and answers at once, so no test blocks on a
    // dialog. Queued answers are used up from the front. The default of 1 means consent to the
    // question in deleteAllAsksFirst(), where 0 declines.
    VnMessageBox::setAnswerHandlerForTest([this](VnMessageBox &box) {
        m_messages.append(box.title() + QStringLiteral(": ") + box.text());
        return m_answers.isEmpty() ? 1 : m_answers.takeFirst();
    });
}

void TestAdDesktop::cleanup()
{
    // Both handlers capture objects of the tests, so they are dropped here. The tabs are locals of
    // the test functions and are gone by now, even after a failed QVERIFY, which returns early; so
    // no tab is still reading when the cafe is torn down.
    VnMessageBox::setAnswerHandlerForTest(nullptr);
    AdLogThread::setPassHookForTest(nullptr);
    m_cafe.tearDown();
}

// Gives null when no flush() comes within 10 seconds, so callers check the pointer before using
// it. The cafe must be seeded before the call if the first picture is to show rows.
std::unique_ptr<ADDesktop> TestAdDesktop::shownTab()
{
    auto tab = std::make_unique<ADDesktop>();
    tab->resize(900, 500);
    tab->show();
    QSignalSpy passes(tab.get(), &ADDesktop::flush);
    if (!passes.wait(10000))
        return nullptr;
    // The spy can see flush() before the tab's own slot has run. Without this round of events a
    // caller could count the rows of a model that is not filled yet.
    QCoreApplication::processEvents(); // the queued refresh
    return tab;
}

bool TestAdDesktop::nextPass(ADDesktop &tab)
{
    // The pass under way may have read the log before the change: two passes
    // end, and a refresh after them shows the latest log.
    const int ended = m_passes.load();
    // With 7 passes ended, pass 8 may have read the log before the change, but pass 9 began after
    // 8 had ended and so read it afterwards; hence the wait for 9. The counter is shared by the
    // threads of all tabs, so this reasoning holds only while one tab is alive.
    if (!QTest::qWaitFor([&] { return m_passes.load() >= ended + 2; }, 10000))
        return false;
    QSignalSpy shown(&tab, &ADDesktop::flush);
    return shown.wait(10000);
}

void TestAdDesktop::pageStartsOnTheDesktopTab()
{
    AdRadarPage page;
    page.resize(900, 600);
    page.show();
    auto *stack = page.findChild<QStackedWidget *>(QStringLiteral("stackedWidget"));
    QVERIFY(stack);
    QCOMPARE(stack->count(), 3);
    QCOMPARE(stack->currentWidget(), page.desktop());
    QVERIFY(!stack->isHidden());
    QVERIFY(page.findChild<QWidget *>(QStringLiteral("widget_navigate"))->isHidden());
    QVERIFY(page.findChild<QWidget *>(QStringLiteral("toolButton_back"))->isHidden());
    // The casts give the braced list a single element type, so one loop can check both event tabs
    // through their common base.
    for (ADEventTab *tab : {static_cast<ADEventTab *>(page.hijackingTab()), static_cast<ADEventTab *>(page.windowTab())}) {
        QCOMPARE(tab->model()->rowCount(), 0);
        QCOMPARE(tab->model()->columnCount(), 3);
        QCOMPARE(tab->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("触发事件"));
        tab->model()->sort(0, Qt::DescendingOrder); // nothing to sort
        QCOMPARE(tab->model()->rowCount(), 0);
    }
    QCOMPARE(page.hijackingTab()->objectName(), QStringLiteral("ADPageHijacking"));
    QCOMPARE(page.windowTab()->objectName(), QStringLiteral("ADWnd"));
}

// The pointing hand over a navigation button, the arrow while it is pressed;
// off the buttons (and while they are hidden) the page's own cursor.
void TestAdDesktop::navigationButtonsPointer()
{
    AdRadarPage page;
    page.resize(900, 600);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    auto *button = page.findChild<QWidget *>(QStringLiteral("toolButton_hijacking"));
    QVERIFY(button);
    // Hands the event straight to the button, which also works while it is hidden. The event's own
    // position is fixed at (5, 5), so the tests move the real pointer separately with
    // QCursor::setPos().
    const auto send = [&](QEvent::Type type) {
        if (type == QEvent::MouseMove || type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease) {
            // The right button: no click, which would hide the panel.
            QMouseEvent event(type, QPointF(5, 5), Qt::RightButton, Qt::RightButton, Qt::NoModifier);
            QCoreApplication::sendEvent(button, &event);
        } else {
            QEvent event(type);
            QCoreApplication::sendEvent(button, &event);
        }
    };
    // Reads a missing override cursor as the arrow, so comparing with ArrowCursor can't tell the
    // two apart. Where no override may be left, the test asks overrideCursor() directly.
    const auto shape = [] {
        return QApplication::overrideCursor() ? QApplication::overrideCursor()->shape() : Qt::ArrowCursor;
    };
    QCursor::setPos(button->mapToGlobal(QPoint(5, 5)));
    send(QEvent::MouseMove); // hidden: under no pointer
    QVERIFY(!QApplication::overrideCursor());

    // Called by name through the meta-object, which returns false if the page has no such slot. It
    // brings up the navigation panel and hides the stack, the state the rest of this test needs.
    QVERIFY(QMetaObject::invokeMethod(&page, "onBack"));
    QCoreApplication::processEvents(); // the panel's layout
    QVERIFY(button->isVisible());
    // Placed again because the layout that came with the panel may have moved the button since the
    // first setPos().
    QCursor::setPos(button->mapToGlobal(QPoint(5, 5)));
    QVERIFY(!page.findChild<QWidget *>(QStringLiteral("stackedWidget"))->isVisible());
    send(QEvent::MouseMove);
    QCOMPARE(shape(), Qt::PointingHandCursor);
    send(QEvent::MouseButtonPress);
    QCOMPARE(shape(), Qt::ArrowCursor);
    send(QEvent::ToolTip); // pressed: the arrow stays
    QCOMPARE(shape(), Qt::ArrowCursor);
    send(QEvent::MouseButtonRelease);
    QCOMPARE(shape(), Qt::PointingHandCursor);
    QCursor::setPos(page.mapToGlobal(QPoint(2, 2)));
    send(QEvent::Leave);
    QVERIFY(!QApplication::overrideCursor());

    QTest::mouseClick(button, Qt::LeftButton);
    auto *stack = page.findChild<QStackedWidget *>(QStringLiteral("stackedWidget"));
    QVERIFY(stack->isVisible());
    QCOMPARE(stack->currentIndex(), 1);
    QCOMPARE(stack->currentWidget(), page.hijackingTab());
    // Override cursors are a stack belonging to the whole application. Anything the click left on
    // it would carry over into the following tests, so it is emptied completely.
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

void TestAdDesktop::emptyLogShowsThePicture()
{
    auto tab = shownTab();
    QVERIFY(tab);
    auto *hint = tab->findChild<CImageLabel *>(QStringLiteral("hintLable"));
    QVERIFY(hint->isVisible());
    QVERIFY(!tab->table()->isVisible());

    // Seeded while the tab is running, so the change from picture to table has to come from a
    // refresh and not from building the tab.
    QVERIFY(m_cafe.seed(AdLogCafe::rows(2)));
    QVERIFY(nextPass(*tab));
    QCOMPARE(tab->model()->rowCount(), 2);
    QVERIFY(!hint->isVisible());
    QVERIFY(tab->table()->isVisible());
}

void TestAdDesktop::failedReadKeepsTheRows()
{
    QVERIFY(m_cafe.seed(AdLogCafe::rows(3)));
    auto tab = shownTab();
    QVERIFY(tab);
    QCOMPARE(tab->model()->rowCount(), 3);

    // The fault goes by the SQL text: a request containing "limit" has its connection closed
    // instead of getting a reply.
    Faults broken;
    broken.closeAfterRequest = true;
    broken.when = AdLogCafe::sqlContaining(QStringLiteral("limit"));
    m_cafe.setFaults(broken);
    // One statement: a pass between emptying and seeding would read an empty log, and rightly show it.
    QVERIFY(m_cafe.console().exec(testpeer::Service::SecurityCentre,
                                  QStringLiteral("delete from tAdRadarLog where rowid not in "
                                                 "(select rowid from tAdRadarLog limit 1)")));
    // From here the log holds 1 row while the tab shows 3. The difference is what tells kept rows
    // from freshly read ones: 3 after the failed passes, 1 once the faults are cleared.
    QCOMPARE(m_cafe.logSize(), 1);
    // Two rounds, so that the rows have to outlast repeated failures and not just the first one.
    QVERIFY(nextPass(*tab));
    QVERIFY(nextPass(*tab));
    QCOMPARE(tab->model()->rowCount(), 3);
    QVERIFY(tab->table()->isVisible());

    // The same tab has to recover by itself, with its thread still running after the broken
    // connections.
    m_cafe.console().clearFaults();
    QVERIFY(nextPass(*tab));
    QCOMPARE(tab->model()->rowCount(), 1);
}

void TestAdDesktop::cellsAndTypeNames()
{
    // Type codes 5 and 14 have names, while 4 and 15, just outside them, give an empty cell. The
    // first row also has texts that look like cell markup, and a happentime of 0, which is shown
    // as empty; the second row's happentime of 1 is not.
    QVERIFY(m_cafe.seed({AdLogCafe::row(5, QStringLiteral("%i|/etc/passwd|PC"), QStringLiteral("%r|t"),
                                        QStringLiteral("C:\\a.exe"), 0, 1),
                         AdLogCafe::row(14, QStringLiteral("PC2"), QStringLiteral("t2"), QStringLiteral("b"), 1, 2),
                         AdLogCafe::row(4, QStringLiteral("PC3"), QStringLiteral("t3"), QStringLiteral("c"), 2, 3),
                         AdLogCafe::row(15, QStringLiteral("PC4"), QStringLiteral("t4"), QStringLiteral("d"), 3, 4)}));
    auto tab = shownTab();
    QVERIFY(tab);
    ADDesktopModel *model = tab->model();
    // Checks the model's consistency on every change it signals for as long as this test runs, and
    // reports a breach as a failure of the test.
    QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(model->rowCount(), 4);
    const auto text = [&](int row, int column) { return model->data(model->index(row, column)).toString(); };
    QCOMPARE(text(0, ADDesktopModel::Type), QStringLiteral("进程类型"));
    QCOMPARE(text(1, ADDesktopModel::Type), QStringLiteral("驱动类型"));
    QCOMPARE(text(2, ADDesktopModel::Type), QString());
    QCOMPARE(text(3, ADDesktopModel::Type), QString());
    QCOMPARE(text(0, ADDesktopModel::Time), QString()); // happentime 0
    QVERIFY(!text(1, ADDesktopModel::Time).isEmpty());
    // Texts from the client machines are never cell markup.
    QCOMPARE(text(0, ADDesktopModel::Machine), QStringLiteral("%i|/etc/passwd|PC"));
    for (int column : {0, 3, 4})
        QCOMPARE(model->data(model->index(0, column), cellmarkup::PlainTextRole), QVariant(true));
    QCOMPARE(model->data(model->index(2, 0), Qt::UserRole), QVariant(2));
    for (Qt::Orientation orientation : {Qt::Horizontal, Qt::Vertical})
        QCOMPARE(model->headerData(4, orientation, Qt::TextAlignmentRole).toInt(),
                 int(Qt::AlignHCenter | Qt::AlignVCenter));
    // The four rows end at vertical section 3, yet section 4 has an alignment and section 5 has
    // none: the limit doesn't follow the number of rows.
    QVERIFY(!model->headerData(5, Qt::Vertical, Qt::TextAlignmentRole).isValid());
    QVERIFY(model->setData(model->index(0, 3), QStringLiteral("x")));
    QVERIFY(!model->setData(QModelIndex(), QStringLiteral("x")));
}

void TestAdDesktop::sortsByTypeCode()
{
    // Codes of one and two digits are mixed on purpose: compared as text, "10" would come before
    // "5" and "9". The two rows with code 10 show whether the sort is stable.
    QVERIFY(m_cafe.seed({AdLogCafe::row(10, QStringLiteral("A"), QStringLiteral("first 10"), QString(), 1, 1),
                         AdLogCafe::row(9, QStringLiteral("B"), QStringLiteral("first 9"), QString(), 2, 2),
                         AdLogCafe::row(10, QStringLiteral("C"), QStringLiteral("second 10"), QString(), 3, 3),
                         AdLogCafe::row(5, QStringLiteral("D"), QStringLiteral("only 5"), QString(), 4, 4)}));
    auto tab = shownTab();
    QVERIFY(tab);
    ADDesktopModel *model = tab->model();
    const auto titles = [&] {
        QStringList out;
        for (int row = 0; row < model->rowCount(); ++row)
            out.append(model->data(model->index(row, ADDesktopModel::Title)).toString());
        return out;
    };
    tab->table()->horizontalHeader()->setSortIndicator(ADDesktopModel::Type, Qt::AscendingOrder);
    // By the code: 10 ("窗口类型") after 9 ("注册表类型"); equal codes keep their order.
    QCOMPARE(titles(), QStringList({"only 5", "first 9", "first 10", "second 10"}));
    // Descending is not the ascending list turned round, which would put "second 10" before "first
    // 10". Equal codes keep their order in both directions.
    tab->table()->horizontalHeader()->setSortIndicator(ADDesktopModel::Type, Qt::DescendingOrder);
    QCOMPARE(titles(), QStringList({"first 10", "second 10", "first 9", "only 5"}));

    // A refresh is sorted the same way.
    QVERIFY(m_cafe.seed({AdLogCafe::row(7, QStringLiteral("E"), QStringLiteral("new 7"), QString(), 5, 5)}));
    QVERIFY(nextPass(*tab));
    QCOMPARE(titles(), QStringList({"first 10", "second 10", "first 9", "new 7", "only 5"}));
}

void TestAdDesktop::selectionSurvivesRefreshes()
{
    // The counts work out as 5 rows - 2 deleted + 1 seeded = 4. The delete and the seeding are
    // separate steps, so a pass may fall between them; the chosen entry is in the log throughout,
    // so the selection must hold then too.
    QVERIFY(m_cafe.seed(AdLogCafe::rows(5)));
    auto tab = shownTab();
    QVERIFY(tab);
    tab->table()->selectRow(3);
    QCOMPARE(tab->selectedRecords().size(), 1);
    const QString chosen = tab->selectedRecords().first().title;

    // Two rows before it go, one comes: the same entry stays selected.
    QVERIFY(m_cafe.console().exec(testpeer::Service::SecurityCentre,
                                  QStringLiteral("delete from tAdRadarLog where title in ('title 0','title 1')")));
    QVERIFY(m_cafe.seed(AdLogCafe::rows(1)));
    QVERIFY(nextPass(*tab));
    QCOMPARE(tab->model()->rowCount(), 4);
    QCOMPARE(tab->selectedRecords().size(), 1);
    QCOMPARE(tab->selectedRecords().first().title, chosen);
}

void TestAdDesktop::secondOfThreeDeletesFails()
{
    QVERIFY(m_cafe.seed({AdLogCafe::row(5, QStringLiteral("PC1"), QStringLiteral("Bob's deal"), QStringLiteral("C:\\x.exe"), 10, 11),
                         AdLogCafe::row(6, QStringLiteral("PC2"), QStringLiteral("kept"), QStringLiteral("C:\\y.exe"), 20, 21),
                         AdLogCafe::row(7, QStringLiteral("PC3"), QStringLiteral("third"), QStringLiteral("C:\\z.exe"), 30, 31)}));
    auto tab = shownTab();
    QVERIFY(tab);
    tab->table()->selectAll();
    QCOMPARE(tab->selectedRecords().size(), 3);

    Faults refuse;
    refuse.errorStatus = 5;
    refuse.errorText = QStringLiteral("locked");
    // Only the second record's delete has this text in it; the other deletes and the thread's
    // reads are answered normally.
    refuse.when = AdLogCafe::sqlContaining(QStringLiteral("title='kept'"));
    m_cafe.setFaults(refuse);
    m_cafe.console().clearRequests();
    tab->setMenuRunnerForTest(choose(QStringLiteral("清除此条记录")));
    tab->onTable_customContextMenuRequested(QPoint());

    // The third delete is sent although the second was refused. All six columns are in the
    // condition, the quote in "Bob's deal" is doubled, and the numbers are unquoted.
    QCOMPARE(deletes(m_cafe.statements()),
             QStringList({QStringLiteral("delete from tAdRadarLog where pcname='PC1' and title='Bob''s deal' and "
                                         "type=5 and processpath='C:\\x.exe' and happentime=10 and inserttime=11"),
                          QStringLiteral("delete from tAdRadarLog where pcname='PC2' and title='kept' and type=6 and "
                                         "processpath='C:\\y.exe' and happentime=20 and inserttime=21"),
                          QStringLiteral("delete from tAdRadarLog where pcname='PC3' and title='third' and type=7 and "
                                         "processpath='C:\\z.exe' and happentime=30 and inserttime=31")}));
    // There is no nextPass() before this check: the model must be right as soon as the menu call
    // returns, with just the refused record left. Its failure gives one message, which names the
    // record by its title.
    QCOMPARE(tab->model()->rowCount(), 1);
    QCOMPARE(tab->model()->recordAt(0).title, QStringLiteral("kept"));
    QCOMPARE(m_messages.size(), 1);
    QVERIFY2(m_messages.first().contains(QStringLiteral("kept")) && m_messages.first().contains(QStringLiteral("拒绝")),
             qPrintable(m_messages.first()));
    m_cafe.console().clearFaults();
    QCOMPARE(m_cafe.logSize(), 1);
}

// A refresh while the menu is open reorders the rows: the delete still takes
// the entries that were selected when the menu opened.
void TestAdDesktop::menuActsOnTheRecordsItOpenedOn()
{
    QVERIFY(m_cafe.seed(AdLogCafe::rows(4)));
    auto tab = shownTab();
    QVERIFY(tab);
    tab->table()->selectRow(0);
    const AdRadarLogRecord chosen = tab->selectedRecords().first();
    m_cafe.console().clearRequests();
    // Turns the rows round and selects row 0 again, which is now a different record. A delete that
    // looked at the selection when the action fired would take that one instead of the chosen
    // record.
    tab->setMenuRunnerForTest(choose(QStringLiteral("清除此条记录"), [&] {
        QVector<AdRadarLogRecord> reordered;
        for (int row = tab->model()->rowCount() - 1; row >= 0; --row)
            reordered.append(tab->model()->recordAt(row));
        tab->table()->clearSelection();
        tab->model()->setRecords(reordered);
        tab->table()->selectRow(0);
    }));
    tab->onTable_customContextMenuRequested(QPoint());
    const QStringList sent = deletes(m_cafe.statements());
    // One statement for the one selected record, which leaves 4 - 1 = 3 rows in the log.
    QCOMPARE(sent.size(), 1);
    QVERIFY2(sent.first().contains(QStringLiteral("title='%1'").arg(chosen.title)), qPrintable(sent.first()));
    QCOMPARE(m_cafe.logSize(), 3);
}

void TestAdDesktop::noMenuWithoutSelection()
{
    QVERIFY(m_cafe.seed(AdLogCafe::rows(2)));
    auto tab = shownTab();
    QVERIFY(tab);
    bool opened = false;
    // The runner takes the place of showing the menu, so the flag stays false only if the tab
    // gives up before it gets that far.
    tab->setMenuRunnerForTest([&](QMenu &) { opened = true; });
    tab->onTable_customContextMenuRequested(QPoint());
    QVERIFY(!opened);
}

void TestAdDesktop::deleteAllAsksFirst()
{
    QVERIFY(m_cafe.seed(AdLogCafe::rows(3)));
    auto tab = shownTab();
    QVERIFY(tab);
    auto *hint = tab->findChild<CImageLabel *>(QStringLiteral("hintLable"));
    // Clearing the whole log also needs a selected row, because the menu doesn't open without a
    // selection, as noMenuWithoutSelection() shows.
    tab->table()->selectRow(1);
    tab->setMenuRunnerForTest(choose(QStringLiteral("清除全部记录")));
    m_cafe.console().clearRequests();

    // Used up by the first question. The two later calls find the list empty and get the default
    // answer of 1, so they go on to the delete.
    m_answers = {0}; // declined
    tab->onTable_customContextMenuRequested(QPoint());
    QCOMPARE(m_messages.size(), 1);
    QVERIFY(m_messages.first().startsWith(QStringLiteral("清除全部记录: ")));
    QVERIFY(deletes(m_cafe.statements()).isEmpty());
    QCOMPARE(tab->model()->rowCount(), 3);

    Faults refuse;
    refuse.errorStatus = 5;
    refuse.errorText = QStringLiteral("locked");
    refuse.when = AdLogCafe::sqlContaining(QStringLiteral("delete"));
    m_cafe.setFaults(refuse);
    tab->onTable_customContextMenuRequested(QPoint());
    // One box from the declined call, then two from this one: 1 + 2 = 3. The rows stay in the
    // model because the centre refused the delete.
    QCOMPARE(m_messages.size(), 3); // the question, then the failure
    QVERIFY(m_messages.last().startsWith(QStringLiteral("错误: ")));
    QCOMPARE(tab->model()->rowCount(), 3);

    m_cafe.console().clearFaults();
    tab->onTable_customContextMenuRequested(QPoint());
    // The requests are not cleared between the calls, so the list can also hold the refused
    // delete; the last entry is the one that went through.
    QCOMPARE(deletes(m_cafe.statements()).last(), QStringLiteral("delete from tAdRadarLog"));
    QCOMPARE(m_cafe.logSize(), 0);
    // Checked without waiting for a pass: the tab has to empty its model and show the picture
    // itself after a successful delete.
    QCOMPARE(tab->model()->rowCount(), 0);
    QVERIFY(hint->isVisible());
}

void TestAdDesktop::destroyingTheTabWaitsForThePass()
{
    Faults slow;
    // Holds back the reply to the count for 300 ms, which leaves time to destroy the tab in the
    // middle of a pass.
    slow.delayMs = 300;
    slow.when = AdLogCafe::sqlContaining(QStringLiteral("count(*)"));
    m_cafe.setFaults(slow);
    // Declared before the tab, so it is still there for the hook if a failed check returns early
    // and the tab is destroyed on the way out.
    std::atomic<bool> passEnded{false};
    AdLogThread::setPassHookForTest([&](int) { passEnded = true; });
    auto tab = std::make_unique<ADDesktop>();
    // Returns once the count has reached the console, so the pass is known to be under way when
    // the tab is destroyed. Without it the tab might go before its thread had sent anything, and
    // the test would prove nothing.
    QVERIFY(m_cafe.console().waitForRequests(1, AdLogCafe::sqlContaining(QStringLiteral("count(*)")), 10000));
    tab.reset(); // while the count's reply is on its way
    // True right after reset() only if the destructor waited for the thread. The next check
    // expects the interrupted pass to stop after the count and not go on to read the rows.
    QVERIFY(passEnded.load());
    QVERIFY(!m_cafe.statements().join(QLatin1Char(' ')).contains(kSelect));
}

// Tabs come and go while their passes run back to back, each watched by spies
// of flush() that come and go too, as the waits of these tests do: no pass may
// call a receiver that the GUI thread is destroying, nor reach a tab that went.
void TestAdDesktop::tabsComeAndGoWhilePassesRun()
{
    QVERIFY(m_cafe.seed(AdLogCafe::rows(3)));
    AdLogThread::setIntervalForTest(1);
    std::atomic<int> passes{0};
    // The hook refers to a local and stays installed until cleanup(), when that local is gone.
    // This works because a tab's destructor waits for its thread, so no pass is left to call it.
    AdLogThread::setPassHookForTest([&passes](int) { ++passes; });
    for (int i = 0; i < 20; ++i) {
        auto tab = std::make_unique<ADDesktop>();
        // Five more passes for each of the 20 tabs, so at least 100 in all. The deadline keeps a
        // stuck thread from hanging the loop, and the check after it turns that case into a
        // failure.
        const int until = passes.load() + 5;
        const QDeadlineTimer deadline(10000);
        while (passes.load() < until && !deadline.hasExpired()) {
            // Each spy connects to flush() and disconnects again at once, while the log thread may
            // be emitting it. A hundred of them between two rounds of events make it likely that
            // the two meet.
            for (int j = 0; j < 100; ++j)
                QSignalSpy spy(tab.get(), &ADDesktop::flush);
            QCoreApplication::processEvents();
        }
        QVERIFY(passes.load() >= until);
        tab.reset(); // a pass may be under way
    }
}

// Creates the QApplication that the widgets need. The moc file is included below because a class
// with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestAdDesktop)
#include "tst_addesktop.moc"
