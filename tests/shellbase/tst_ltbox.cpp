/*
 * Exercises LTBox and AboutDlg as live widgets: look, placement, closing, confirming, dragging and
 * maximizing. Each test function and data row gets a fresh visible parent from init(), and the
 * boxes are created on the heap as its children. A box that closes deletes itself; cleanup()
 * removes the others together with the parent. Tests of virtual operations use a subclass that
 * counts calls, and QPointer shows whether a box still exists. Keyboard tests activate the box
 * first.
 */
#include "CommonUtil.h"
#include "widgets/AboutDlg.h"
#include "widgets/AboutSection.h"
#include "widgets/LTBox.h"

#include <QtTest>
#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QToolButton>

namespace {

// Counts the calls of the virtual operations; the base behaviour runs too.
class CountingBox : public LTBox
{
public:
    explicit CountingBox(QWidget *parent) : LTBox(parent) {}
    void onYesBtnClicked() override { ++yes; LTBox::onYesBtnClicked(); }
    void onNoBtnClicked() override { ++no; LTBox::onNoBtnClicked(); }
    // Opens the inherited form to the tests, which enable, show or click its buttons directly.
    Ui_LTBox &form() { return ui; }
    int yes = 0;
    int no = 0;
};

// Searches all descendants by object name and type; null means that no widget matches both.
template<typename T>
T *child(QWidget *box, const char *name)
{
    return box->findChild<T *>(QLatin1String(name));
}

// Sends the event straight to the target instead of through the window system. The local position
// is worked out anew for each call, because a dragged box shifts under a fixed global point. A
// move names no button of its own; the held ones are passed in buttons.
void sendMouse(QWidget *target, QEvent::Type type, const QPoint &global, Qt::MouseButtons buttons)
{
    const QPoint local = target->mapFromGlobal(global);
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, local, local, global, button, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// Shortcuts fire only in the active window, so the key tests have to wait for activation before
// sending anything.
void activate(QWidget *box)
{
    box->show();
    QApplication::setActiveWindow(box);
    QVERIFY(QTest::qWaitForWindowActive(box));
}

} // namespace

class TestLTBox : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void plainBox();
    void centredOnParent_data();
    void centredOnParent();
    void closing_data();
    void closing();
    void confirming_data();
    void confirming();
    void otherKeysAreTaken();
    void drag_data();
    void drag();
    void maximizeButton();
    void aboutDialog();
    void aboutDialogKeys_data();
    void aboutDialogKeys();

private:
    QWidget *m_parent = nullptr;
};

void TestLTBox::init()
{
    m_parent = new QWidget;
    // The expected positions in the tests are calculated from this geometry unless a row sets its
    // own.
    m_parent->setGeometry(100, 100, 800, 600);
    m_parent->show();
}

void TestLTBox::cleanup()
{
    delete m_parent; // takes any box still open with it
    m_parent = nullptr;
}

void TestLTBox::plainBox()
{
    auto *box = new CountingBox(m_parent);
    QCOMPARE(box->objectName(), QStringLiteral("LTBox"));
    QCOMPARE(box->size(), QSize(650, 380));
    QCOMPARE(box->minimumSize(), QSize(650, 380));
    QVERIFY(box->windowFlags().testFlag(Qt::FramelessWindowHint));
    QCOMPARE(box->windowType(), Qt::Dialog);
    QCOMPARE(box->windowModality(), Qt::ApplicationModal);
    QVERIFY(box->testAttribute(Qt::WA_DeleteOnClose));
    // Child widgets report themselves as invisible until their window is shown, so the visibility
    // checks below need this first.
    box->show();

    QCOMPARE(child<QLabel>(box, "title")->text(), QStringLiteral("title"));
    QCOMPARE(child<QToolButton>(box, "YesBtn")->text(), QStringLiteral("确定"));
    QCOMPARE(child<QToolButton>(box, "NoBtn")->text(), QStringLiteral("取消"));
    for (const char *shown : {"icon", "title", "closeBtn", "body", "foot", "YesBtn", "NoBtn"})
        QVERIFY2(child<QWidget>(box, shown)->isVisible(), shown);
    for (const char *hidden : {"minBtn", "maxBtn", "otherBtn", "updateCkBox"})
        QVERIFY2(!child<QWidget>(box, hidden)->isVisible(), hidden);
    // The loop above looked the widget up as a plain QWidget; this proves that it really is a
    // check box.
    QVERIFY(child<QCheckBox>(box, "updateCkBox"));
    QCOMPARE(child<QWidget>(box, "top")->height(), 27);
    QCOMPARE(child<QWidget>(box, "foot")->height(), 45);
    QCOMPARE(child<QWidget>(box, "body")->layout(), nullptr);

    // With plain text the tags would appear literally in the title instead of making it bold.
    box->setTitle(QStringLiteral("<b>下载设置</b>"));
    QCOMPARE(child<QLabel>(box, "title")->textFormat(), Qt::PlainText);
}

void TestLTBox::centredOnParent_data()
{
    QTest::addColumn<QRect>("parentGeometry");
    QTest::addColumn<QPoint>("boxPos");

    // Across: 100 + (800 - 650) / 2 = 175. Down: 100 + (600 - 380) / 2 = 210.
    QTest::newRow("larger parent") << QRect(100, 100, 800, 600) << QPoint(175, 210);
    // (200 - 650) / 2 and (101 - 380) / 2 round toward zero.
    QTest::newRow("smaller parent overhangs equally") << QRect(300, 300, 200, 101) << QPoint(75, 161);
}

void TestLTBox::centredOnParent()
{
    QFETCH(QRect, parentGeometry);
    QFETCH(QPoint, boxPos);
    // Has to precede the construction, since the box is expected to be centred as soon as it
    // exists, without being shown.
    m_parent->setGeometry(parentGeometry);
    auto *box = new LTBox(m_parent);
    QCOMPARE(box->pos(), boxPos);

    // A new size keeps the centre.
    box->setBoxSize(450, 281);
    // The corner moves in by half the size difference: (650 - 450) / 2 = 100 and (380 - 281) / 2 =
    // 49, rounded down from 49.5.
    QCOMPARE(box->geometry(), QRect(boxPos + QPoint(100, 49), QSize(450, 281)));
    QCOMPARE(box->minimumSize(), QSize(450, 281));
}

void TestLTBox::closing_data()
{
    QTest::addColumn<QString>("action");
    QTest::newRow("cancel button") << "NoBtn";
    QTest::newRow("close button") << "closeBtn";
    QTest::newRow("escape") << "escape";
}

// Each way of closing must pass through onNoBtnClicked() exactly once, so that an override of it
// sees them all.
void TestLTBox::closing()
{
    QFETCH(QString, action);
    auto *box = new CountingBox(m_parent);
    activate(box);
    QPointer<CountingBox> alive(box);
    if (action == "escape")
        QTest::keyClick(box, Qt::Key_Escape);
    else
        child<QToolButton>(box, action.toLatin1().constData())->click();
    // Closing only schedules the deletion. The box can still be read here, until QTRY_VERIFY below
    // lets events run and the pointer turns null.
    QCOMPARE(box->no, 1);
    QCOMPARE(box->yes, 0);
    QVERIFY(!box->isVisible());
    QTRY_VERIFY(alive.isNull());
}

void TestLTBox::confirming_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("yesEnabled");
    // Number of onYesBtnClicked() calls expected; a disabled button must block the mouse and both
    // keys alike.
    QTest::addColumn<int>("calls");

    QTest::newRow("ok button") << "click" << true << 1;
    QTest::newRow("return") << "return" << true << 1;
    QTest::newRow("keypad enter") << "enter" << true << 1;
    QTest::newRow("disabled ok button") << "click" << false << 0;
    QTest::newRow("return, ok disabled") << "return" << false << 0;
    QTest::newRow("keypad enter, ok disabled") << "enter" << false << 0;
}

void TestLTBox::confirming()
{
    QFETCH(QString, action);
    QFETCH(bool, yesEnabled);
    QFETCH(int, calls);

    auto *box = new CountingBox(m_parent);
    box->form().YesBtn->setEnabled(yesEnabled);
    activate(box);
    QPointer<CountingBox> alive(box);
    if (action == "click")
        QTest::mouseClick(box->form().YesBtn, Qt::LeftButton);
    else
        QTest::keyClick(box, action == "return" ? Qt::Key_Return : Qt::Key_Enter);
    // Return reaches 确定 through its shortcut, which presses the button for a
    // moment first; a shortcut that did not fire leaves it up.
    if (calls == 0)
        QVERIFY(!box->form().YesBtn->isDown());
    // Waits, because a press through the shortcut delivers its click only after a delay.
    QTRY_COMPARE(box->yes, calls);
    QCOMPARE(box->no, 0);
    // Carries out any deletion already scheduled, so that a box closed by mistake would be gone
    // before the next check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(alive && box->isVisible()); // 确定 does nothing in the base
}

void TestLTBox::otherKeysAreTaken()
{
    auto *box = new CountingBox(m_parent);
    activate(box);
    QKeyEvent event(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QApplication::sendEvent(box, &event);
    // QWidget's own handler ignores a key it has no use for, so an accepted event shows that the
    // box kept it.
    QVERIFY(event.isAccepted());
    QCOMPARE(box->yes + box->no, 0);
}

void TestLTBox::drag_data()
{
    QTest::addColumn<QString>("pressOn");
    QTest::addColumn<bool>("maximizedFirst");
    QTest::addColumn<QPoint>("moved");

    // The offset is that of the last move from the press point. Adding up both moves would give
    // (57, -9), so this also catches a box that sums offsets from the start.
    QTest::newRow("title label") << "title" << false << QPoint(37, -12);
    QTest::newRow("title icon") << "icon" << false << QPoint();
    QTest::newRow("close button") << "closeBtn" << false << QPoint();
    QTest::newRow("ok button") << "YesBtn" << false << QPoint();
    QTest::newRow("title label, maximized") << "title" << true << QPoint();
}

void TestLTBox::drag()
{
    QFETCH(QString, pressOn);
    QFETCH(bool, maximizedFirst);
    QFETCH(QPoint, moved);

    auto *box = new CountingBox(m_parent);
    box->show();
    if (maximizedFirst) {
        box->form().maxBtn->show();
        box->form().maxBtn->click();
        QTRY_VERIFY(box->isMaximized());
    }
    // Read after maximizing, so that the jump to the maximized position does not count as
    // dragging.
    const QPoint start = box->pos();
    QWidget *target = child<QWidget>(box, pressOn.toLatin1().constData());
    // Stays fixed in global coordinates during the drag; both moves are measured from it.
    const QPoint press = target->mapToGlobal(QPoint(2, 2));
    sendMouse(target, QEvent::MouseButtonPress, press, Qt::LeftButton);
    sendMouse(target, QEvent::MouseMove, press + QPoint(20, 3), Qt::LeftButton);
    sendMouse(target, QEvent::MouseMove, press + QPoint(37, -12), Qt::LeftButton);
    QCOMPARE(box->pos() - start, moved);
}

// The same button toggles both ways. The window system may apply a state change late, hence the
// waiting checks.
void TestLTBox::maximizeButton()
{
    auto *box = new CountingBox(m_parent);
    box->form().maxBtn->show();
    box->show();
    box->form().maxBtn->click();
    QTRY_VERIFY(box->isMaximized());
    box->form().maxBtn->click();
    QTRY_VERIFY(!box->isMaximized());
}

void TestLTBox::aboutDialog()
{
    auto *about = new AboutDlg(m_parent);
    about->show();
    QCOMPARE(about->size(), QSize(360, 400));
    // Comes to (320, 200): the dialog's smaller size must already be part of the centring.
    QCOMPARE(about->pos(), QPoint(100 + (800 - 360) / 2, 100 + (600 - 400) / 2));
    QCOMPARE(child<QLabel>(about, "title")->text(), QStringLiteral("关于"));
    QVERIFY(!child<QWidget>(about, "foot")->isVisible());
    QVERIFY(child<QWidget>(about, "closeBtn")->isVisible());

    AboutSection *section = child<AboutSection>(about, "AboutSection");
    QVERIFY(section);
    QCOMPARE(section->parentWidget(), child<QWidget>(about, "body"));
    QCOMPARE(child<QLabel>(section, "label")->text(), QStringLiteral("产品信息"));
    QCOMPARE(child<QLabel>(section, "label_5")->text(), QStringLiteral("版本信息"));
    QLabel *version = child<QLabel>(section, "blassistantver");
    QCOMPARE(version->text(), CommonUtil::appVersion());
    QCOMPARE(version->textFormat(), Qt::PlainText);
    QCOMPARE(version->geometry(), QRect(204, 25, 200, 30));
    QLabel *program = child<QLabel>(section, "blassistant");
    // The expected name is taken from the running executable, here the test itself, so renaming
    // the binary does not break the check.
    QCOMPARE(program->text(), QFileInfo(QCoreApplication::applicationFilePath()).fileName());
    QCOMPARE(program->textFormat(), Qt::PlainText);
    QLabel *site = child<QLabel>(section, "label_4");
    QVERIFY(site->openExternalLinks());
    QVERIFY(site->text().contains("<a href="));
}

void TestLTBox::aboutDialogKeys_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("closes");

    QTest::newRow("escape") << "escape" << true;
    QTest::newRow("close button") << "closeBtn" << true;
    QTest::newRow("return") << "return" << false;
    QTest::newRow("keypad enter") << "enter" << false;
}

void TestLTBox::aboutDialogKeys()
{
    QFETCH(QString, action);
    QFETCH(bool, closes);

    auto *about = new AboutDlg(m_parent);
    activate(about);
    QPointer<AboutDlg> alive(about);
    if (action == "closeBtn")
        child<QToolButton>(about, "closeBtn")->click();
    else
        QTest::keyClick(about, action == "escape" ? Qt::Key_Escape
                               : action == "return" ? Qt::Key_Return : Qt::Key_Enter);
    if (closes) {
        QTRY_VERIFY(alive.isNull());
    } else {
        // 确定 is hidden with the foot: its shortcut does not fire.
        QVERIFY(!child<QToolButton>(about, "YesBtn")->isDown());
        // Without this, a deletion still pending would leave the pointer set and hide a dialog
        // that had closed.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(alive && about->isVisible());
    }
}

// Widgets need a full QApplication, which this macro creates before running the tests.
QTEST_MAIN(TestLTBox)
#include "tst_ltbox.moc"
