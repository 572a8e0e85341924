/*
 * Drives a frameless dialog with synthetic mouse events and answers message boxes from inside
 * their own blocking calls. The static question, critical and information calls return only once
 * there is an answer, so a test must prepare it beforehand: with a timer that fires in the box's
 * event loop, with queued answers, or with a handler that gets the built box and whose return
 * value becomes the result. Handler and queue are static state shared by the tests, and cleanup
 * clears the handler after each one.
 */
#include "widgets/FrameLessDialog.h"
#include "widgets/VnMessageBox.h"

#include <QtTest>
#include <QLabel>
#include <QPushButton>

#include <functional>

namespace {

// Derives the local position from where the target is now: with the dialog at (100, 100), global
// (110, 110) becomes local (10, 10), and after a move the same global point gives another local
// one. This holds for a top-level widget without a frame, where pos() is the corner of the client
// area. sendEvent delivers at once, so the caller can check right after it.
void sendMouse(QWidget *target, QEvent::Type type, const QPoint &global, Qt::MouseButton button,
               Qt::MouseButtons buttons)
{
    const QPoint local = global - target->pos();
    QMouseEvent event(type, local, local, global, button, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// Gives the first visible box, or null when none is open, which callers must test for.
VnMessageBox *visibleBox()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *box = qobject_cast<VnMessageBox *>(w); box && box->isVisible())
            return box;
    }
    return nullptr;
}

using Show = std::function<int(const QString &, const QString &, QWidget *)>;

// Any name other than the first two yields question, so a mistyped kind would not be noticed here.
Show showOf(const QString &kind)
{
    if (kind == "critical")
        return &VnMessageBox::critical;
    if (kind == "information")
        return &VnMessageBox::information;
    return &VnMessageBox::question;
}

} // namespace

class TestMessageBox : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void drag_data();
    void drag();
    void answers_data();
    void answers();
    void nextAnswerSkipsTheUser();
    void handlerSeesTheBuiltBox_data();
    void handlerSeesTheBuiltBox();
    void longMessageWraps();
};

void TestMessageBox::cleanup()
{
    // The handlers installed below capture test locals by reference. QtTest calls cleanup after
    // each row, also when a check failed and returned early, so no handler outlives those locals.
    VnMessageBox::setAnswerHandlerForTest({});
}

// Steps: "p B x y" press button B at global x, y; "m B x y" move with
// buttons B held ("L", "R", "LR", "-" none); "r B x y" release.
// The dialog starts at (100, 100).
void TestMessageBox::drag_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QPoint>("finalPos");

    // The press at (110, 110) grips the dialog 10 pixels in from its corner, and this offset is
    // kept: the last move to (160, 160) puts it at (150, 150).
    QTest::newRow("left drag follows the cursor")
        << QStringList{"p L 110 110", "m L 150 130", "m L 160 160"} << QPoint(150, 150);
    QTest::newRow("anywhere on the screen")
        << QStringList{"p L 110 110", "m L 40 40", "m L 1500 900"} << QPoint(1490, 890);
    // Dragging needs the left button and no other: right alone or both together leave the dialog
    // in place.
    QTest::newRow("right button held") << QStringList{"p R 110 110", "m R 150 130"} << QPoint(100, 100);
    QTest::newRow("left and right held") << QStringList{"p L 110 110", "m LR 150 130"} << QPoint(100, 100);
    // After a release, a move with the left button held does nothing until there is a new press.
    QTest::newRow("after the release")
        << QStringList{"p L 110 110", "r L 110 110", "m L 150 130", "m - 170 130"} << QPoint(100, 100);
    QTest::newRow("a wobble does not move it") << QStringList{"p L 110 110", "m L 111 110"} << QPoint(100, 100);
    // Once past the threshold the position counts from the press, not from where the wobble ended:
    // 140 - 10 = 130.
    QTest::newRow("past the wobble it moves")
        << QStringList{"p L 110 110", "m L 111 110", "m L 140 110"} << QPoint(130, 100);
    QTest::newRow("stops at the release")
        << QStringList{"p L 110 110", "m L 150 130", "r L 150 130", "m L 300 300"} << QPoint(140, 120);
}

void TestMessageBox::drag()
{
    QFETCH(QStringList, steps);
    QFETCH(QPoint, finalPos);

    FrameLessDialog dialog;
    QVERIFY(dialog.windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(dialog.windowFlags() & Qt::Dialog);
    dialog.move(100, 100);
    for (const QString &step : steps) {
        const QStringList f = step.split(' ');
        // Starts with no buttons; "-" matches neither letter and stays that way.
        Qt::MouseButtons held;
        if (f.at(1).contains('L'))
            held |= Qt::LeftButton;
        if (f.at(1).contains('R'))
            held |= Qt::RightButton;
        const QPoint global(f.at(2).toInt(), f.at(3).toInt());
        // Only presses and releases use this. "LR" occurs just in moves, which carry NoButton
        // because no button changes state during a move.
        const Qt::MouseButton button = f.at(1) == "R" ? Qt::RightButton : Qt::LeftButton;
        if (f.at(0) == "p")
            sendMouse(&dialog, QEvent::MouseButtonPress, global, button, held);
        else if (f.at(0) == "m")
            sendMouse(&dialog, QEvent::MouseMove, global, Qt::NoButton, held);
        else
            sendMouse(&dialog, QEvent::MouseButtonRelease, global, button, Qt::NoButton);
    }
    QCOMPARE(dialog.pos(), finalPos);
}

void TestMessageBox::answers_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("result");
    QTest::addColumn<bool>("cancelShown");

    for (const char *kind : {"question", "critical", "information"}) {
        // Only question offers a choice, so the cancel button is expected to be visible there and
        // hidden for the other two kinds.
        const bool cancel = QByteArray(kind) == "question";
        // Accepting gives 1 and rejecting 0, the values of QDialog::Accepted and
        // QDialog::Rejected.
        QTest::addRow("%s ok", kind) << kind << "okBtn" << 1 << cancel;
        QTest::addRow("%s return", kind) << kind << "return" << 1 << cancel;
        QTest::addRow("%s enter", kind) << kind << "enter" << 1 << cancel;
        QTest::addRow("%s close button", kind) << kind << "closeBtn" << 0 << cancel;
        QTest::addRow("%s escape", kind) << kind << "escape" << 0 << cancel;
    }
    QTest::newRow("question cancel") << "question" << "cancelBtn" << 0 << true;
}

void TestMessageBox::answers()
{
    QFETCH(QString, kind);
    QFETCH(QString, action);
    QFETCH(int, result);
    QFETCH(bool, cancelShown);

    bool found = false;
    bool cancelVisible = false;
    QString title, text;
    QObject scope; // timers die with this row
    // Must be set up before the call below, which blocks: the zero timer fires in the event loop
    // that the open box runs.
    QTimer::singleShot(0, &scope, [&] {
        VnMessageBox *box = visibleBox();
        if (!box)
            return;
        found = true;
        // Everything is read before the box is answered, because afterwards it closes. The locals
        // carry the values out to the checks.
        cancelVisible = box->findChild<QPushButton *>("cancelBtn")->isVisible();
        title = box->findChild<QLabel *>("titleLabel")->text();
        text = box->findChild<QLabel *>("content")->text();
        // Four actions are not all keys: any action without a key name is taken as the object name
        // of the button to click.
        if (action == "return")
            QTest::keyClick(box, Qt::Key_Return);
        else if (action == "enter")
            QTest::keyClick(box, Qt::Key_Enter);
        else if (action == "escape")
            QTest::keyClick(box, Qt::Key_Escape);
        else
            QTest::mouseClick(box->findChild<QPushButton *>(action), Qt::LeftButton);
    });
    // Never hang: a box still open after this is closed.
    QTimer::singleShot(10000, &scope, [] {
        // -1 matches neither expected result, so a box closed this way makes the comparison below
        // fail instead of passing.
        if (VnMessageBox *box = visibleBox())
            box->done(-1);
    });

    QCOMPARE(showOf(kind)("提示", "内容", nullptr), result);
    // Without this, a call that returned the right number without opening a box would pass.
    QVERIFY(found);
    QCOMPARE(cancelVisible, cancelShown);
    QCOMPARE(title, QString("提示"));
    QCOMPARE(text, QString("内容"));
    QVERIFY(!visibleBox());
}

void TestMessageBox::nextAnswerSkipsTheUser()
{
    bool shown = false;
    QObject scope; // the check dies with this test
    // Fires only if one of the calls below runs an event loop, as an open box would. It then notes
    // the box and rejects it, so the test does not hang.
    QTimer::singleShot(0, &scope, [&] {
        if (VnMessageBox *box = visibleBox()) {
            shown = true;
            box->reject();
        }
    });
    // The answers are queued, not overwritten: the first call takes 1 and the second 0.
    VnMessageBox::setNextAnswerForTest(1);
    VnMessageBox::setNextAnswerForTest(0);
    QCOMPARE(VnMessageBox::question("退出程序", "是否结束操作退出?", nullptr), 1);
    QCOMPARE(VnMessageBox::question("退出程序", "是否结束操作退出?", nullptr), 0);
    QVERIFY(!shown);
}

void TestMessageBox::handlerSeesTheBuiltBox_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");

    QTest::newRow("question") << "question" << "退出程序" << "是否结束操作退出?";
    // Texts from a server are shown as they are, never as rich text.
    QTest::newRow("markup stays text") << "critical" << "<i>错误</i>" << "<img src='/etc/x'><b>失败</b>";
    // The %i code means an image in table cells; in a message box it has to remain literal text.
    QTest::newRow("cell markup stays text") << "information" << "提示" << "%i|/etc/passwd|x";
}

void TestMessageBox::handlerSeesTheBuiltBox()
{
    QFETCH(QString, kind);
    QFETCH(QString, title);
    QFETCH(QString, text);

    // Gives the application an icon of its own, so that the cacheKey comparison in the handler has
    // something to match.
    QApplication::setWindowIcon(QIcon(QPixmap(16, 16)));
    int calls = 0;
    // The lambda returns an int and so cannot use QVERIFY. Each failed check returns its own
    // negative number instead, which then appears in the failed comparison.
    VnMessageBox::setAnswerHandlerForTest([&](VnMessageBox &box) {
        ++calls;
        const auto *content = box.findChild<QLabel *>("content");
        const auto *titleLabel = box.findChild<QLabel *>("titleLabel");
        const auto *icon = box.findChild<QLabel *>("icon");
        const auto *cancel = box.findChild<QPushButton *>("cancelBtn");
        const auto *ok = box.findChild<QPushButton *>("okBtn");
        if (box.title() != title || titleLabel->text() != title || titleLabel->textFormat() != Qt::PlainText)
            return -10;
        if (box.text() != text || content->text() != text || content->textFormat() != Qt::PlainText)
            return -11;
        // isHidden tells whether a button was hidden explicitly, which is meaningful even while
        // the box itself is not on screen; isVisible would be false for all of them then.
        if (cancel->isHidden() != (kind != "question") || ok->isHidden() || !ok->isDefault())
            return -12;
        // The bundle holds none of the icons: the place stays empty and
        // the box keeps the application's icon.
        if (!icon->pixmap(Qt::ReturnByValue).isNull()
            || box.windowIcon().cacheKey() != QApplication::windowIcon().cacheKey())
            return -13;
        if (!(box.windowFlags() & Qt::FramelessWindowHint))
            return -14;
        // No button gives 7, so receiving it proves that the handler's value is passed through
        // unchanged.
        return 7;
    });
    QCOMPARE(showOf(kind)(title, text, nullptr), 7);
    QCOMPARE(calls, 1);
}

void TestMessageBox::longMessageWraps()
{
    // Ten characters repeated 30 times make 300, without any space to break at.
    const QString text = QString("这是一条很长的消息，").repeated(30);
    int contentWidth = 0, contentHeight = 0, lineHeight = 0;
    VnMessageBox::setAnswerHandlerForTest([&](VnMessageBox &box) {
        // Shown first so that the layout is settled; sizes read from a box that was never shown
        // need not be the final ones.
        box.show();
        if (!QTest::qWaitForWindowExposed(&box))
            return -1;
        const auto *content = box.findChild<QLabel *>("content");
        contentWidth = content->width();
        contentHeight = content->height();
        lineHeight = content->fontMetrics().lineSpacing();
        box.hide();
        return 0;
    });
    QCOMPARE(VnMessageBox::information("提示", text, nullptr), 0);
    // The label must stay between 140 and 400 pixels wide, so the long text can only grow
    // downwards, to at least three lines.
    QVERIFY(contentWidth <= 400);
    QVERIFY(contentWidth >= 140);
    QVERIFY2(contentHeight >= 3 * lineHeight, qPrintable(QString::number(contentHeight)));
}

QTEST_MAIN(TestMessageBox)
#include "tst_messagebox.moc"
