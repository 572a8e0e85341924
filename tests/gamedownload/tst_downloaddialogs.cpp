// The download settings and hourly limit dialogs against the game manager of a
// test peer on this process's loopback block.
#include "GameCafe.h"
#include "common/Loopback.h"
#include "common/Waits.h"

#include "connection/SocketPrimitives.h"
#include "gamedownload/data/GameMgrSql.h"
#include "gamedownload/page/SrcDownloadSetDlg.h"
#include "gamedownload/page/SrcDownloadTimeSetDlg.h"
#include "resources/BlResources.h"
#include "widgets/PageBase.h"
#include "widgets/VnMessageBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QToolButton>
#include <QtTest>

using testpeer::Request;
using testpeer::Service;
using PeerPort = testpeer::PortKind;

namespace {

const QString kConsole = loopback::address(1);

// The controls of the settings form, by their object names.
struct SetForm
{
    explicit SetForm(QWidget *dialog)
        : cbox_tasknum(find<QComboBox>(dialog, "cbox_tasknum"))
        , cbox_downloadspeed(find<QComboBox>(dialog, "cbox_downloadspeed"))
        , radio_line(find<QRadioButton>(dialog, "radio_line"))
        , radio_adsl(find<QRadioButton>(dialog, "radio_adsl"))
        , ckbox_time(find<QCheckBox>(dialog, "ckbox_time"))
        , btn_time(find<QToolButton>(dialog, "btn_time"))
        , checkPortBt(find<QPushButton>(dialog, "checkPortBt"))
        , label_upondesc(find<QLabel>(dialog, "label_upondesc"))
        , label_5(find<QLabel>(dialog, "label_5"))
    {
    }
    template <class T>
    static T *find(QWidget *dialog, const char *name)
    {
        T *w = dialog->findChild<T *>(QString::fromLatin1(name));
        if (!w)
            qFatal("no %s in the form", name);
        return w;
    }
    QComboBox *cbox_tasknum;
    QComboBox *cbox_downloadspeed;
    QRadioButton *radio_line;
    QRadioButton *radio_adsl;
    QCheckBox *ckbox_time;
    QToolButton *btn_time;
    QPushButton *checkPortBt;
    QLabel *label_upondesc;
    QLabel *label_5;
};

QTableWidget *hourTable(QWidget *dialog)
{
    return SetForm::find<QTableWidget>(dialog, "tableWidget");
}

QStringList comboTexts(const QComboBox *box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

QAction *actionNamed(QMenu *menu, const QString &text)
{
    for (QAction *action : menu->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

testpeer::RequestMatch writes(const char *table)
{
    const QString update = QStringLiteral("update %1").arg(QLatin1String(table));
    const QString insert = QStringLiteral("insert into %1").arg(QLatin1String(table));
    return [update, insert](const Request &r) { return r.sql.startsWith(update) || r.sql.startsWith(insert); };
}

} // namespace

class TestDownloadDialogs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void storedValuesMapOntoTheForm();
    void radioButtonsRefillTheSpeeds();
    void hourlyCheckBoxSwapsLinkAndSpeeds();
    void portCheckStaysPending();
    void cancelStoresNothing();
    void failedSaveIsReportedAndTheBoxStays_data();
    void failedSaveIsReportedAndTheBoxStays();
    void failedReadShowsNothingAndSavesNothing_data();
    void failedReadShowsNothingAndSavesNothing();

    void hourTexts();
    void menuActionsSetTheSelectedHours();
    void emptyTableSavesTheDefaults();
    void noSelectionNoMenu();
    void hourTableFitsTheBox();
    void speedMenuFitsTheScreen();
    void highlightedEntryReads();
    void failedHourSaveIsReported_data();
    void failedHourSaveIsReported();

private:
    QVector<QVariantList> options();
    QVector<QVariantList> hours();

    GameCafe m_cafe;
    QWidget m_parent;
    QStringList m_messages;
};

void TestDownloadDialogs::initTestCase()
{
    initBlResources();
    SetSocketIdleStepForTest(100);
    m_parent.resize(800, 600);
    m_parent.show();
}

void TestDownloadDialogs::init()
{
    QString error;
    QVERIFY2(m_cafe.setUp({kConsole}, &error), qPrintable(error));
    m_messages.clear();
    VnMessageBox::setAnswerHandlerForTest([this](VnMessageBox &box) {
        m_messages << box.title() + QLatin1Char(':') + box.text();
        return 1;
    });
}

void TestDownloadDialogs::cleanup()
{
    VnMessageBox::setAnswerHandlerForTest(VnMessageBox::AnswerHandler());
    m_cafe.tearDown();
}

QVector<QVariantList> TestDownloadDialogs::options()
{
    return m_cafe.console().query(Service::GameManager, QStringLiteral("select name,value from tOption order by name"));
}

QVector<QVariantList> TestDownloadDialogs::hours()
{
    return m_cafe.console().query(Service::GameManager,
                                  QStringLiteral("select TIMES,enableupdate,speed from tSpeedLimit order by TIMES"));
}

void TestDownloadDialogs::storedValuesMapOntoTheForm()
{
    QString error;
    QVERIFY(testpeer::gamemgr::addOptions(m_cafe.console(),
                                          {{"p2ptasknum", "7"}, {"p2pfibermode", "0"}, {"p2pdspeed", "0"},
                                           {"enablep2ptimespeed", "0"}},
                                          &error));
    auto *dialog = new SrcDownloadSetDlg(&m_parent);
    QPointer<SrcDownloadSetDlg> guard(dialog);
    dialog->show();
    SetForm form(dialog);
    QCOMPARE(comboTexts(form.cbox_tasknum), (QStringList{"1", "2", "3(推荐)", "4", "5"}));
    QCOMPARE(form.cbox_tasknum->currentText(), QStringLiteral("1"));
    QVERIFY(form.radio_adsl->isChecked());
    QCOMPARE(comboTexts(form.cbox_downloadspeed), (QStringList{"100KB/S", "200KB/S", "300KB/S", "400KB/S"}));
    QCOMPARE(form.cbox_downloadspeed->currentText(), QStringLiteral("100KB/S"));
    QVERIFY(!form.ckbox_time->isChecked());
    QVERIFY(!form.btn_time->isEnabled());
    QCOMPARE(dialog->windowModality(), Qt::ApplicationModal);

    dialog->onYesBtnClicked();
    QTRY_VERIFY(!guard);
    QVERIFY(m_messages.isEmpty());
    QCOMPARE(options(), (QVector<QVariantList>{{"enablep2ptimespeed", "0"}, {"p2pdspeed", "102400"},
                                               {"p2pfibermode", "0"}, {"p2ptasknum", "1"}}));

    // Reopened: what was stored.
    m_cafe.console().exec(Service::GameManager,
                          QStringLiteral("update tOption set value='1' where name='enablep2ptimespeed';"
                                         "update tOption set value='1' where name='p2pfibermode';"
                                         "update tOption set value='3145728' where name='p2pdspeed';"));
    dialog = new SrcDownloadSetDlg(&m_parent);
    guard = dialog;
    QVERIFY(SetForm(dialog).ckbox_time->isChecked());
    QVERIFY(SetForm(dialog).btn_time->isEnabled());
    QVERIFY(!SetForm(dialog).cbox_downloadspeed->isEnabled());
    QVERIFY(SetForm(dialog).radio_line->isChecked());
    QCOMPARE(SetForm(dialog).cbox_downloadspeed->currentText(), QStringLiteral("3MB/S"));
    dialog->onNoBtnClicked();
    QTRY_VERIFY(!guard);
}

void TestDownloadDialogs::radioButtonsRefillTheSpeeds()
{
    auto *dialog = new SrcDownloadSetDlg(&m_parent);
    QPointer<SrcDownloadSetDlg> guard(dialog);
    dialog->show();
    SetForm form(dialog);
    // Nothing stored: the defaults, and the task count is created with 3.
    QCOMPARE(form.cbox_tasknum->currentText(), QStringLiteral("3(推荐)"));
    QVERIFY(form.radio_line->isChecked());
    QCOMPARE(form.cbox_downloadspeed->count(), 16);
    QCOMPARE(form.cbox_downloadspeed->currentText(), QStringLiteral("不限速"));
    QCOMPARE(options(), (QVector<QVariantList>{{"p2ptasknum", "3"}}));

    form.cbox_downloadspeed->setCurrentIndex(5);
    form.radio_adsl->click();
    QCOMPARE(form.cbox_downloadspeed->count(), 4);
    QCOMPARE(form.cbox_downloadspeed->currentText(), QStringLiteral("100KB/S"));
    form.radio_line->click();
    QCOMPARE(form.cbox_downloadspeed->count(), 16);
    QCOMPARE(form.cbox_downloadspeed->currentText(), QStringLiteral("不限速"));
    QCOMPARE(form.cbox_downloadspeed->currentData().toInt(), 0);
    // The checked button again: refilled, back to the first.
    form.cbox_downloadspeed->setCurrentIndex(3);
    form.radio_line->click();
    QCOMPARE(form.cbox_downloadspeed->currentIndex(), 0);
    QCOMPARE(comboTexts(form.cbox_downloadspeed).last(), QStringLiteral("20MB/S"));
    QCOMPARE(form.cbox_downloadspeed->itemData(15).toInt(), 20971520);
    dialog->onNoBtnClicked();
    QTRY_VERIFY(!guard);
}

void TestDownloadDialogs::hourlyCheckBoxSwapsLinkAndSpeeds()
{
    auto *dialog = new SrcDownloadSetDlg(&m_parent);
    QPointer<SrcDownloadSetDlg> guard(dialog);
    dialog->show();
    SetForm form(dialog);
    QVERIFY(form.cbox_downloadspeed->isEnabled());
    form.ckbox_time->click();
    QVERIFY(form.btn_time->isEnabled());
    QVERIFY(!form.cbox_downloadspeed->isEnabled());
    // The link opens the hourly dialog on top of this one.
    form.btn_time->click();
    auto *hourly = dialog->findChild<SrcDownloadTimeSetDlg *>();
    QVERIFY(hourly);
    QVERIFY(hourly->isVisible());
    hourly->onNoBtnClicked();
    form.ckbox_time->click();
    QVERIFY(!form.btn_time->isEnabled());
    QVERIFY(form.cbox_downloadspeed->isEnabled());
    form.ckbox_time->click();
    dialog->onYesBtnClicked();
    QTRY_VERIFY(!guard);
    QVERIFY(options().contains(QVariantList{"enablep2ptimespeed", "1"}));
}

void TestDownloadDialogs::portCheckStaysPending()
{
    auto *dialog = new SrcDownloadSetDlg(&m_parent);
    QPointer<SrcDownloadSetDlg> guard(dialog);
    SetForm form(dialog);
    QCOMPARE(form.label_upondesc->text(), QStringLiteral("未映射"));
    QSignalSpy asked(dialog, &SrcDownloadSetDlg::checkPortMap);
    form.checkPortBt->click();
    QCOMPARE(asked.count(), 1);
    QCOMPARE(form.checkPortBt->text(), QStringLiteral("检测中..."));
    QVERIFY(!form.checkPortBt->isEnabled());
    dialog->oncheckPortResult(true);
    QCOMPARE(form.label_upondesc->text(), QStringLiteral("已映射"));
    QCOMPARE(form.checkPortBt->text(), QStringLiteral("检测"));
    QVERIFY(form.checkPortBt->isEnabled());
    QCOMPARE(form.label_5->text(), QStringLiteral("请在路由器映射TCP 51443端口"));
    dialog->onNoBtnClicked();
    QTRY_VERIFY(!guard);
}

void TestDownloadDialogs::cancelStoresNothing()
{
    QString error;
    QVERIFY(testpeer::gamemgr::addOptions(m_cafe.console(),
                                          {{"p2ptasknum", "2"}, {"p2pfibermode", "1"}, {"p2pdspeed", "1048576"},
                                           {"enablep2ptimespeed", "0"}},
                                          &error));
    QVERIFY(testpeer::gamemgr::addSpeedLimits(m_cafe.console(), {{3, 0, 500}}, &error));
    const QVector<QVariantList> optionsBefore = options();
    const QVector<QVariantList> hoursBefore = hours();
    m_cafe.console().clearRequests();

    auto *dialog = new SrcDownloadSetDlg(&m_parent);
    QPointer<SrcDownloadSetDlg> guard(dialog);
    dialog->show();
    SetForm(dialog).radio_adsl->click();
    SetForm(dialog).cbox_tasknum->setCurrentIndex(4);
    SetForm(dialog).ckbox_time->click();
    SetForm(dialog).btn_time->click();
    auto *hourly = dialog->findChild<SrcDownloadTimeSetDlg *>();
    QPointer<SrcDownloadTimeSetDlg> hourlyGuard(hourly);
    hourTable(hourly)->selectAll();
    actionNamed(hourly->speedMenu(), QStringLiteral("2MB/S"))->trigger();
    hourly->onNoBtnClicked();
    QTRY_VERIFY(!hourlyGuard);
    dialog->onNoBtnClicked();
    QTRY_VERIFY(!guard);

    QCOMPARE(options(), optionsBefore);
    QCOMPARE(hours(), hoursBefore);
    QVERIFY(m_cafe.console().requests(writes("tOption")).isEmpty());
    QVERIFY(m_cafe.console().requests(writes("tSpeedLimit")).isEmpty());
}

void TestDownloadDialogs::failedSaveIsReportedAndTheBoxStays_data()
{
    QTest::addColumn<QString>("failingOption");
    QTest::addColumn<bool>("unanswered");
    QTest::addColumn<QString>("message");
    QTest::newRow("first refused") << "p2ptasknum" << false
                                   << "错误:下载设置没有保存: 游戏管理服务拒绝了修改.";
    QTest::newRow("third refused")
        << "p2pdspeed" << false
        << "错误:下载设置没有全部保存: 保存\"下载限速\"时游戏管理服务拒绝了修改; 已保存: 任务数量、光纤/ADSL模式.";
    QTest::newRow("last unanswered") << "enablep2ptimespeed" << true
                                     << "错误:下载设置没有全部保存: 保存\"启用分时段限速\"时游戏管理服务没有响应; "
                                        "已保存: 任务数量、光纤/ADSL模式、下载限速.";
}

void TestDownloadDialogs::failedSaveIsReportedAndTheBoxStays()
{
    QFETCH(QString, failingOption);
    QFETCH(bool, unanswered);
    QFETCH(QString, message);
    auto *dialog = new SrcDownloadSetDlg(&m_parent);
    QPointer<SrcDownloadSetDlg> guard(dialog);
    dialog->show();
    testpeer::Faults fault;
    const testpeer::RequestMatch written = writes("tOption");
    fault.when = [written, failingOption](const Request &r) { return written(r) && r.sql.contains(failingOption); };
    if (unanswered) {
        fault.closeAfterRequest = true;
    } else {
        fault.errorStatus = 1;
        fault.errorText = QStringLiteral("database is locked");
    }
    m_cafe.console().setFaults(Service::GameManager, PeerPort::Db, fault);
    dialog->onYesBtnClicked();
    QCoreApplication::processEvents();
    QVERIFY(guard);
    QVERIFY(dialog->isVisible());
    QCOMPARE(m_messages, QStringList{message});

    // Once the server takes it, 确定 saves and closes. An unanswered save lost
    // the link, which its reconnect worker rebuilds in the background; until
    // then every request fails at once, so the test waits for one to go through.
    m_cafe.console().clearFaults();
    QTRY_VERIFY_WITH_TIMEOUT(!SendGameMgrSql("select name from tOption").isNull(), kLoadedWaitMs);
    dialog->onYesBtnClicked();
    QTRY_VERIFY(!guard);
    QCOMPARE(m_messages.size(), 1);
}

void TestDownloadDialogs::failedReadShowsNothingAndSavesNothing_data()
{
    QTest::addColumn<bool>("hourly");
    QTest::addColumn<bool>("unanswered");
    QTest::addColumn<QString>("message");
    QTest::newRow("settings, error status")
        << false << false
        << "读取下载设置失败: 游戏管理服务返回了错误(database is locked). 当前设置未知,不能保存,请稍后重新打开.";
    QTest::newRow("settings, no reply")
        << false << true
        << "读取下载设置失败: 游戏管理服务没有响应或回复无法读取. 当前设置未知,不能保存,请稍后重新打开.";
    QTest::newRow("hours, error status")
        << true << false
        << "读取分时段限速失败: 游戏管理服务返回了错误(database is locked). 当前设置未知,不能保存,请稍后重新打开.";
    QTest::newRow("hours, no reply")
        << true << true
        << "读取分时段限速失败: 游戏管理服务没有响应或回复无法读取. 当前设置未知,不能保存,请稍后重新打开.";
}

// A read that fails is no answer: the box shows no made-up values, and 确定
// (or Return) cannot write the defaults over what the server holds.
void TestDownloadDialogs::failedReadShowsNothingAndSavesNothing()
{
    QFETCH(bool, hourly);
    QFETCH(bool, unanswered);
    QFETCH(QString, message);
    QString error;
    QVERIFY(testpeer::gamemgr::addOptions(m_cafe.console(),
                                          {{"p2ptasknum", "2"}, {"p2pfibermode", "0"}, {"p2pdspeed", "204800"},
                                           {"enablep2ptimespeed", "1"}},
                                          &error));
    QVERIFY(testpeer::gamemgr::addSpeedLimits(m_cafe.console(), {{3, 0, 500}, {9, 1, 0}}, &error));
    const QVector<QVariantList> optionsBefore = options();
    const QVector<QVariantList> hoursBefore = hours();
    testpeer::Faults fault;
    const QString read = hourly ? QStringLiteral("select TIMES,enableupdate,speed from tSpeedLimit")
                                : QStringLiteral("select name,value from tOption");
    fault.when = [read](const Request &r) { return r.sql == read; };
    if (unanswered) {
        fault.closeAfterRequest = true;
    } else {
        fault.errorStatus = 1;
        fault.errorText = QStringLiteral("database is locked");
    }
    m_cafe.console().setFaults(Service::GameManager, PeerPort::Db, fault);

    LTBox *dialog = nullptr;
    if (hourly)
        dialog = new SrcDownloadTimeSetDlg(&m_parent);
    else
        dialog = new SrcDownloadSetDlg(&m_parent);
    QPointer<LTBox> guard(dialog);
    dialog->show();
    QVERIFY(!m_cafe.console().requests([read](const Request &r) { return r.sql == read; }).isEmpty());
    const auto *yes = SetForm::find<QToolButton>(dialog, "YesBtn");
    QVERIFY(!yes->isEnabled());
    if (hourly) {
        QVERIFY(!static_cast<SrcDownloadTimeSetDlg *>(dialog)->loaded());
        QTableWidget *table = hourTable(dialog);
        QVERIFY(!table->isEnabled());
        for (int h = 0; h < 24; ++h) {
            QCOMPARE(table->item(h, 0)->text(), SrcDownloadTimeSetDlg::periodText(h));
            QVERIFY(table->item(h, 1)->text().isEmpty());
            QVERIFY(table->item(h, 2)->text().isEmpty());
        }
        QCOMPARE(SetForm::find<QLabel>(dialog, "label")->text(), message);
    } else {
        QVERIFY(!static_cast<SrcDownloadSetDlg *>(dialog)->loaded());
        SetForm form(dialog);
        QCOMPARE(form.cbox_tasknum->count(), 0);
        QCOMPARE(form.cbox_downloadspeed->count(), 0);
        QVERIFY(!form.radio_line->isChecked());
        QVERIFY(!form.radio_adsl->isChecked());
        QVERIFY(!form.ckbox_time->isChecked());
        for (QWidget *control : QList<QWidget *>{form.cbox_tasknum, form.radio_line, form.radio_adsl,
                                                 form.cbox_downloadspeed, form.ckbox_time, form.btn_time})
            QVERIFY2(!control->isEnabled(), qPrintable(control->objectName()));
        const auto *note = SetForm::find<QLabel>(dialog, "label_readError");
        QCOMPARE(note->text(), message);
        QVERIFY(note->isVisible());
        QVERIFY(dialog->rect().contains(QRect(note->mapTo(dialog, QPoint(0, 0)), note->size())));
    }

    dialog->onYesBtnClicked();
    QTest::keyClick(dialog, Qt::Key_Return);
    QCoreApplication::processEvents();
    QVERIFY(guard);
    QVERIFY(m_messages.isEmpty());
    QVERIFY(m_cafe.console().requests(writes("tOption")).isEmpty());
    QVERIFY(m_cafe.console().requests(writes("tSpeedLimit")).isEmpty());
    m_cafe.console().clearFaults();
    QCOMPARE(options(), optionsBefore);
    QCOMPARE(hours(), hoursBefore);
    dialog->onNoBtnClicked();
    QTRY_VERIFY(!guard);
    // A read left unanswered lost the link: the next test needs it back.
    QTRY_VERIFY_WITH_TIMEOUT(!SendGameMgrSql("select name from tOption").isNull(), kLoadedWaitMs);
}

void TestDownloadDialogs::hourTexts()
{
    QString error;
    QVERIFY(testpeer::gamemgr::addSpeedLimits(m_cafe.console(),
                                              {{0, 1, 12345}, {1, 0, 500}, {2, 1, 0}, {3, 1, 10485760}, {24, 0, 1}},
                                              &error));
    auto *dialog = new SrcDownloadTimeSetDlg(&m_parent);
    QPointer<SrcDownloadTimeSetDlg> guard(dialog);
    QTableWidget *table = hourTable(dialog);
    QCOMPARE(table->rowCount(), 24);
    QCOMPARE(table->columnCount(), 3);
    QCOMPARE(table->horizontalHeaderItem(1)->text(), QStringLiteral("允许更新"));
    QCOMPARE(table->item(0, 0)->text(), QStringLiteral("00：00-00：59"));
    QCOMPARE(table->item(23, 0)->text(), QStringLiteral("23：00-23：59"));
    const QStringList updates = {"是", "否", "是", "是", "是"};
    const QStringList speeds = {"12.06KB/S", "500.00B/S", "不限速", "10.00MB/S", "10.00MB/S"};
    for (int h = 0; h < 5; ++h) {
        QCOMPARE(table->item(h, 1)->text(), updates[h]);
        QCOMPARE(table->item(h, 2)->text(), speeds[h]);
    }
    QCOMPARE(dialog->hours()[1].enableupdate, false);
    QCOMPARE(dialog->hours()[23].speed, SrcDownloadTimeSetDlg::kDefaultSpeed);
    dialog->onNoBtnClicked();
    QTRY_VERIFY(!guard);
}

void TestDownloadDialogs::menuActionsSetTheSelectedHours()
{
    auto *dialog = new SrcDownloadTimeSetDlg(&m_parent);
    QPointer<SrcDownloadTimeSetDlg> guard(dialog);
    dialog->show();
    QTableWidget *table = hourTable(dialog);
    QCOMPARE(actionNamed(dialog->speedMenu(), QStringLiteral("不限速"))->data().toInt(), 0);
    QCOMPARE(dialog->speedMenu()->actions().size(), 16);
    QCOMPARE(dialog->updateMenu()->actions().size(), 2);

    table->setRangeSelected(QTableWidgetSelectionRange(0, 0, 7, 2), true);
    actionNamed(dialog->speedMenu(), QStringLiteral("不限速"))->trigger();
    table->clearSelection();
    table->setRangeSelected(QTableWidgetSelectionRange(3, 0, 3, 2), true);
    table->setRangeSelected(QTableWidgetSelectionRange(5, 0, 5, 2), true);
    actionNamed(dialog->updateMenu(), QStringLiteral("否"))->trigger();
    actionNamed(dialog->speedMenu(), QStringLiteral("100KB/S"))->trigger();
    for (int h = 0; h < 24; ++h) {
        const bool eight = h < 8, picked = h == 3 || h == 5;
        QCOMPARE(table->item(h, 1)->text(), picked ? QStringLiteral("否") : QStringLiteral("是"));
        QCOMPARE(table->item(h, 2)->text(), picked  ? QStringLiteral("100.00KB/S")
                                            : eight ? QStringLiteral("不限速")
                                                    : QStringLiteral("10.00MB/S"));
    }
    dialog->onYesBtnClicked();
    QTRY_VERIFY(!guard);
    const QVector<QVariantList> stored = hours();
    QCOMPARE(stored.size(), 24);
    for (int h = 0; h < 24; ++h) {
        const bool eight = h < 8, picked = h == 3 || h == 5;
        QCOMPARE(stored[h], (QVariantList{h, picked ? 0 : 1, picked ? 102400 : eight ? 0 : 10485760}));
    }
}

void TestDownloadDialogs::emptyTableSavesTheDefaults()
{
    auto *dialog = new SrcDownloadTimeSetDlg(&m_parent);
    QPointer<SrcDownloadTimeSetDlg> guard(dialog);
    dialog->onYesBtnClicked();
    QTRY_VERIFY(!guard);
    const QVector<QVariantList> stored = hours();
    QCOMPARE(stored.size(), 24);
    for (int h = 0; h < 24; ++h)
        QCOMPARE(stored[h], (QVariantList{h, 1, 10485760}));
}

void TestDownloadDialogs::noSelectionNoMenu()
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

void TestDownloadDialogs::hourTableFitsTheBox()
{
    QString error;
    // The widest texts the menu sets.
    QVERIFY(testpeer::gamemgr::addSpeedLimits(m_cafe.console(), {{0, 1, 819200}, {1, 0, 20971520}, {2, 1, 0}},
                                              &error));
    auto *dialog = new SrcDownloadTimeSetDlg(&m_parent);
    QPointer<SrcDownloadTimeSetDlg> guard(dialog);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    QTableWidget *table = hourTable(dialog);
    QCOMPARE(table->item(0, 2)->text(), QStringLiteral("800.00KB/S"));
    const auto needs = [table](int column) {
        const QAbstractItemView *view = table;
        return qMax(view->sizeHintForColumn(column), table->horizontalHeader()->sectionSizeHint(column));
    };
    // The hours and the switch show their texts whole; the limit takes the
    // rest of the width, and nothing lies beyond it.
    for (int column : {0, 1}) {
        QTRY_VERIFY2(table->columnWidth(column) >= needs(column),
                     qPrintable(QString("column %1: %2 < %3").arg(column).arg(table->columnWidth(column)).arg(needs(column))));
    }
    QTRY_COMPARE(table->columnWidth(0) + table->columnWidth(1) + table->columnWidth(2), table->viewport()->width());
    QCOMPARE(table->horizontalScrollBar()->maximum(), 0);
    dialog->onNoBtnClicked();
    QTRY_VERIFY(!guard);
}

void TestDownloadDialogs::speedMenuFitsTheScreen()
{
    auto *dialog = new SrcDownloadTimeSetDlg(&m_parent);
    QPointer<SrcDownloadTimeSetDlg> guard(dialog);
    // Three fifths of an 800-pixel screen: room for the row it opens from and
    // a task bar, so that it opens whole beside any row of the table.
    QMenu *speeds = dialog->speedMenu();
    QVERIFY2(speeds->sizeHint().height() <= 480, qPrintable(QString::number(speeds->sizeHint().height())));
    // One column: the entries stand in their order, one under the other.
    const QList<QAction *> actions = speeds->actions();
    for (int i = 1; i < actions.size(); ++i)
        QVERIFY(speeds->actionGeometry(actions[i]).top() > speeds->actionGeometry(actions[i - 1]).top());
    dialog->onNoBtnClicked();
    QTRY_VERIFY(!guard);
}

void TestDownloadDialogs::highlightedEntryReads()
{
    // Opened from the page, whose white style sheet reaches the menus too.
    PageBase page;
    page.resize(800, 600);
    page.show();
    auto *dialog = new SrcDownloadTimeSetDlg(&page);
    QPointer<SrcDownloadTimeSetDlg> guard(dialog);
    dialog->show();
    QMenu *speeds = dialog->speedMenu();
    speeds->popup(QPoint(20, 20));
    QTRY_VERIFY(speeds->isVisible());
    for (const QString &text : {QStringLiteral("不限速"), QStringLiteral("1MB/S")}) {
        QAction *entry = actionNamed(speeds, text);
        speeds->setActiveAction(entry);
        const QImage image = speeds->grab().toImage();
        const QRect rect = speeds->actionGeometry(entry) & image.rect();
        int darkest = 255, lightest = 0;
        for (int y = rect.top(); y <= rect.bottom(); ++y) {
            for (int x = rect.left(); x <= rect.right(); ++x) {
                const int grey = qGray(image.pixel(x, y));
                darkest = qMin(darkest, grey);
                lightest = qMax(lightest, grey);
            }
        }
        // The text stands out of the highlight.
        QVERIFY2(lightest - darkest >= 96, qPrintable(QString("%1: %2 to %3").arg(text).arg(darkest).arg(lightest)));
    }
    speeds->hide();
    dialog->onNoBtnClicked();
    QTRY_VERIFY(!guard);
}

void TestDownloadDialogs::failedHourSaveIsReported_data()
{
    QTest::addColumn<QVector<int>>("refused");
    QTest::addColumn<int>("unanswered");
    QTest::addColumn<QString>("message");
    QTest::newRow("no reply at the first hour")
        << QVector<int>() << 0
        << "错误:分时段限速没有全部保存: 游戏管理服务在保存时段 00：00-00：59 时没有响应,此后的时段没有保存,"
           "请稍后再试.";
    QTest::newRow("two hours refused") << QVector<int>{3, 15} << -1
                                       << "错误:分时段限速没有全部保存: 游戏管理服务拒绝了时段 "
                                          "03：00-03：59、15：00-15：59.";
    QTest::newRow("no reply at a later hour")
        << QVector<int>() << 7
        << "错误:分时段限速没有全部保存: 游戏管理服务在保存时段 07：00-07：59 时没有响应,此后的时段没有保存,"
           "请稍后再试.";
}

void TestDownloadDialogs::failedHourSaveIsReported()
{
    QFETCH(QVector<int>, refused);
    QFETCH(int, unanswered);
    QFETCH(QString, message);
    auto *dialog = new SrcDownloadTimeSetDlg(&m_parent);
    QPointer<SrcDownloadTimeSetDlg> guard(dialog);
    dialog->show();
    // An hour's write ends in "TIMES=<hour>" (update) or starts its values with "(<hour>," (insert).
    const auto writesHour = [](const Request &r, int hour) {
        return writes("tSpeedLimit")(r)
               && (r.sql.endsWith(QStringLiteral("TIMES=%1").arg(hour))
                   || r.sql.contains(QStringLiteral("values (%1,").arg(hour)));
    };
    testpeer::Faults fault;
    if (unanswered >= 0) {
        fault.when = [unanswered, writesHour](const Request &r) { return writesHour(r, unanswered); };
        fault.closeAfterRequest = true;
    } else {
        fault.when = [refused, writesHour](const Request &r) {
            return std::any_of(refused.cbegin(), refused.cend(), [&](int h) { return writesHour(r, h); });
        };
        fault.errorStatus = 1;
        fault.errorText = QStringLiteral("database is locked");
    }
    m_cafe.console().setFaults(Service::GameManager, PeerPort::Db, fault);
    dialog->onYesBtnClicked();
    QCoreApplication::processEvents();
    QVERIFY(guard);
    QVERIFY(dialog->isVisible());
    QCOMPARE(m_messages, QStringList{message});
    // What the message says was saved is stored.
    QCOMPARE(hours().size(), unanswered >= 0 ? unanswered : 24 - refused.size());
    dialog->onNoBtnClicked();
    QTRY_VERIFY(!guard);
}

QTEST_MAIN(TestDownloadDialogs)
#include "tst_downloaddialogs.moc"
