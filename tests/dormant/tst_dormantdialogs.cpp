/*
 * Builds each class in a factory table under a parent widget and destroys it in two ways, then
 * checks how BaseDialog closes and how BaseMenu reports its actions. Each test slot is paired with
 * a _data slot whose rows Qt Test feeds to it one at a time through QFETCH. The lifetime rows
 * carry an index into the shared table, so rows and test must read the same list. The dialog and
 * menu tests build their own objects and share no state.
 */
#include "dormant/BaseDialog.h"
#include "dormant/BaseMenu.h"
#include "dormant/CSwitchControl.h"
#include "dormant/LCheckButton.h"
#include "dormant/LDeskIcon.h"
#include "dormant/LProcessBox.h"
#include "dormant/LProcessObject.h"
#include "dormant/LProcessWidget.h"
#include "dormant/LoadingWidget.h"
#include "dormant/MyChartView.h"
#include "dormant/SrcDownloadDlg.h"
#include "dormant/VnStandardItemModel.h"
#include "dormant/VnTableDelegateEx.h"
#include "dormant/VnTableView.h"
#include "dormant/VnTableViewEx.h"
#include "dormant/Vudp.h"
#include "dormant/cdObj.h"
#include "dormant/cdTree.h"
#include "dormant/ipLine.h"
#include "dormant/ipPart.h"

#include <QtTest>
#include <QAction>
#include <QPointer>
#include <QPushButton>

#include <functional>

namespace {

using Factory = std::function<QObject *(QWidget *parent)>;

// A function-local static, built on first use and unchanged after, so an index taken while the
// rows are made still fits when the test runs. Each name is both part of the row label and the
// class name the meta-object must report, so it has to match the class exactly.
const QList<QPair<const char *, Factory>> &factories()
{
    static const QList<QPair<const char *, Factory>> list = {
        {"BaseDialog", [](QWidget *p) -> QObject * { return new BaseDialog(p); }},
        {"BaseMenu", [](QWidget *p) -> QObject * { return new BaseMenu(p); }},
        {"LoadingWidget", [](QWidget *p) -> QObject * { return new LoadingWidget(p); }},
        {"VnTableView", [](QWidget *p) -> QObject * { return new VnTableView(p); }},
        {"VnTableViewEx", [](QWidget *p) -> QObject * { return new VnTableViewEx(p); }},
        {"VnStandardItemModel", [](QWidget *p) -> QObject * { return new VnStandardItemModel(p); }},
        {"VnTableDelegateEx", [](QWidget *p) -> QObject * { return new VnTableDelegateEx(p); }},
        {"MyChartView", [](QWidget *p) -> QObject * { return new MyChartView(p); }},
        {"SrcDownloadDlg", [](QWidget *p) -> QObject * { return new SrcDownloadDlg(p); }},
        {"cdObj", [](QWidget *p) -> QObject * { return new cdObj(3, QStringLiteral("t"), p); }},
        {"cdTree", [](QWidget *p) -> QObject * { return new cdTree(p); }},
        {"LCheckButton", [](QWidget *p) -> QObject * { return new LCheckButton(p); }},
        {"LDeskIcon", [](QWidget *p) -> QObject * { return new LDeskIcon(p); }},
        {"LProcessBox", [](QWidget *p) -> QObject * { return new LProcessBox(p); }},
        {"LProcessWidget", [](QWidget *p) -> QObject * { return new LProcessWidget(p); }},
        {"LProcessObject", [](QWidget *p) -> QObject * { return new LProcessObject(p); }},
        {"ipPart", [](QWidget *p) -> QObject * { return new ipPart(ipPart::Mac, p); }},
        {"ipLine", [](QWidget *p) -> QObject * { return new ipLine(ipLine::Ipv4, p); }},
        {"CSwitchControl", [](QWidget *p) -> QObject * { return new CSwitchControl(p); }},
        {"Vudp", [](QWidget *p) -> QObject * { return new Vudp(p); }},
    };
    return list;
}

enum class MenuSource { FirstAction, SecondAction, DirectCall, NotAnAction };

} // namespace

// Lets the enum travel in a QVariant, which is how a test column hands over its values. The macro
// specialises a Qt template, so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(MenuSource)

class TestDormantDialogs : public QObject
{
    Q_OBJECT
private slots:
    void constructAndDestroy_data();
    void constructAndDestroy();
    void closeWidgetEvent_data();
    void closeWidgetEvent();
    void closeWidget_data();
    void closeWidget();
    void menuAction_data();
    void menuAction();
};

void TestDormantDialogs::constructAndDestroy_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("byParent");
    for (int i = 0; i < factories().size(); ++i) {
        QTest::addRow("%s deleted", factories().at(i).first) << i << false;
        QTest::addRow("%s with its parent", factories().at(i).first) << i << true;
    }
}

void TestDormantDialogs::constructAndDestroy()
{
    QFETCH(int, index);
    QFETCH(bool, byParent);
    auto *parent = new QWidget;
    parent->resize(400, 300);
    // QPointer turns null by itself when the object dies, so the check after the delete does not
    // touch freed memory.
    QPointer<QObject> object = factories().at(index).second(parent);
    QVERIFY(object);
    // Qt Test compares the characters of the two C strings, not their addresses. A class lacking
    // Q_OBJECT would report its base class and fail.
    QCOMPARE(object->metaObject()->className(), factories().at(index).first);
    // Models, delegates and other plain QObjects give a null cast and skip the show.
    if (auto *widget = qobject_cast<QWidget *>(object.data()))
        widget->show();
    QCoreApplication::processEvents();
    if (byParent)
        delete parent;
    else
        delete object.data();
    // With byParent set this holds only if the constructor passed the parent on, since a QObject
    // parent deletes its children.
    QVERIFY(object.isNull());
    // A child deleted first takes itself off the parent's list, so this does not free it twice.
    if (!byParent)
        delete parent;
}

void TestDormantDialogs::closeWidgetEvent_data()
{
    QTest::addColumn<int>("value");
    QTest::newRow("zero") << 0;
    QTest::newRow("positive") << 7;
    QTest::newRow("negative") << -3;
}

void TestDormantDialogs::closeWidgetEvent()
{
    QFETCH(int, value);
    BaseDialog dialog;
    dialog.show();
    // A new dialog already has result 0, so 5 is set first to prove that the close resets it.
    dialog.setResult(5);
    QSignalSpy finished(&dialog, &QDialog::finished);

    // The value is kept for onGetValue and does not become the result: 7 gives result 0,
    // finished(0) and onGetValue() 7.
    dialog.onCloseWidgetEvent(value);

    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), 0);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).toInt(), 0);
    QCOMPARE(dialog.onGetValue(), value);
}

void TestDormantDialogs::closeWidget_data()
{
    QTest::addColumn<bool>("viaButton");
    QTest::addColumn<bool>("buttonEnabled");
    QTest::addColumn<bool>("closed");
    QTest::newRow("slot") << false << true << true;
    // Disabling the button blocks the mouse only; a direct slot call still closes the dialog.
    QTest::newRow("slot with the button disabled") << false << false << true;
    QTest::newRow("close button") << true << true << true;
    QTest::newRow("disabled close button") << true << false << false;
}

void TestDormantDialogs::closeWidget()
{
    QFETCH(bool, viaButton);
    QFETCH(bool, buttonEnabled);
    QFETCH(bool, closed);
    BaseDialog dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    dialog.setCloseButtonState(buttonEnabled);
    QCOMPARE(dialog.closeButton()->isEnabled(), buttonEnabled);
    if (viaButton)
        QTest::mouseClick(dialog.closeButton(), Qt::LeftButton);
    else
        dialog.onCloseWidget();

    QCOMPARE(dialog.isVisible(), !closed);
}

void TestDormantDialogs::menuAction_data()
{
    QTest::addColumn<MenuSource>("source");
    QTest::addColumn<QStringList>("reported");
    QTest::newRow("first action") << MenuSource::FirstAction << QStringList{"act.copy"};
    QTest::newRow("second action") << MenuSource::SecondAction << QStringList{"act.paste"};
    // A slot called directly has no signal sender, so there is no action whose name could be
    // reported.
    QTest::newRow("direct call") << MenuSource::DirectCall << QStringList{};
    QTest::newRow("sender is no action") << MenuSource::NotAnAction << QStringList{};
}

void TestDormantDialogs::menuAction()
{
    QFETCH(MenuSource, source);
    QFETCH(QStringList, reported);
    BaseMenu menu;
    QAction *copy = menu.addAction(QStringLiteral("复制"));
    // The object name differs from the label, so the spy shows which of the two is reported.
    copy->setObjectName(QStringLiteral("act.copy"));
    QAction *paste = menu.addAction(QStringLiteral("粘贴"));
    paste->setObjectName(QStringLiteral("act.paste"));
    QPushButton button;
    for (QAction *action : {copy, paste})
        connect(action, &QAction::triggered, &menu, &BaseMenu::onActionEvent);
    connect(&button, &QPushButton::clicked, &menu, &BaseMenu::onActionEvent);
    QSignalSpy spy(&menu, &BaseMenu::menuActionEvent);

    // Each case emits or calls synchronously in one thread, so the spy is filled when the switch
    // ends.
    switch (source) {
    case MenuSource::FirstAction: copy->trigger(); break;
    case MenuSource::SecondAction: paste->trigger(); break;
    case MenuSource::DirectCall: menu.onActionEvent(true); break;
    case MenuSource::NotAnAction: button.click(); break;
    }

    QStringList names;
    for (const QList<QVariant> &args : qAsConst(spy))
        names << args.at(0).toString();
    // Comparing the whole list also catches a repeated or surplus report.
    QCOMPARE(names, reported);
}

QTEST_MAIN(TestDormantDialogs)
#include "tst_dormantdialogs.moc"
