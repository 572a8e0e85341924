// The download settings box against the game manager of a test peer on this
// process's loopback block.
#include "DownloadDialogTest.h"

using namespace dialogtest;

// Each test makes its dialog on the heap and follows it with a QPointer. The dialog deletes itself
// after closing, so the tests wait for the pointer to turn null and don't touch the raw pointer
// afterwards.
class TestDownloadDialogs : public DownloadDialogTest
{
    Q_OBJECT

private slots:
    void storedValuesMapOntoTheForm();
    void radioButtonsRefillTheSpeeds();
    void hourlyCheckBoxSwapsLinkAndSpeeds();
    void portCheckStaysPending();
    void cancelStoresNothing();
    void failedSaveIsReportedAndTheBoxStays_data();
    void failedSaveIsReportedAndTheBoxStays();
};

// Stored values the form can't show fall back to the first entry, and saving then writes what the
// form shows. Task count 7 is not among 1 to 5 and becomes 1; speed 0 is not in the ADSL list and
// becomes 100KB/S.
void TestDownloadDialogs::storedValuesMapOntoTheForm()
{
    QString error;
    // Fiber mode 0 selects the ADSL button, and with it the short list of four speeds.
    QVERIFY(testpeer::gamemgr::addOptions(
        m_cafe.console(),
        {{"p2ptasknum", "7"}, {"p2pfibermode", "0"}, {"p2pdspeed", "0"}, {"enablep2ptimespeed", "0"}},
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

    // Saving without touching the form still changes two rows: the task count from 7 to 1, and the
    // speed from 0 to 100 * 1024 = 102400.
    dialog->onYesBtnClicked();
    // The macro keeps running the event loop while it waits, which gives the closed dialog the
    // chance to be deleted.
    QTRY_VERIFY(!guard);
    QVERIFY(m_messages.isEmpty());
    QCOMPARE(options(),
             (QVector<QVariantList>{{"enablep2ptimespeed", "0"},
                                    {"p2pdspeed", "102400"},
                                    {"p2pfibermode", "0"},
                                    {"p2ptasknum", "1"}}));

    // Reopened: what was stored.
    m_cafe.console().exec(Service::GameManager,
                          QStringLiteral("update tOption set value='1' where name='enablep2ptimespeed';"
                                         "update tOption set value='1' where name='p2pfibermode';"
                                         "update tOption set value='3145728' where name='p2pdspeed';"));
    // The first dialog is gone, so both the variable and the guard have to be pointed at the new
    // one.
    dialog = new SrcDownloadSetDlg(&m_parent);
    guard = dialog;
    QVERIFY(SetForm(dialog).ckbox_time->isChecked());
    QVERIFY(SetForm(dialog).btn_time->isEnabled());
    QVERIFY(!SetForm(dialog).cbox_downloadspeed->isEnabled());
    QVERIFY(SetForm(dialog).radio_line->isChecked());
    // 3145728 is 3 * 1024 * 1024. The stored speed is still shown while the hourly limit has the
    // list disabled.
    QCOMPARE(SetForm(dialog).cbox_downloadspeed->currentText(), QStringLiteral("3MB/S"));
    dialog->onNoBtnClicked();
    QTRY_VERIFY(!guard);
}

// The two buttons stand for two speed lists, 16 entries for the line and 4 for ADSL. A click
// rebuilds the list and selects its first entry, so an earlier choice is not kept when switching
// there and back.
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

    // Moves away from the first entry, so that the return to it after the clicks can be seen.
    form.cbox_downloadspeed->setCurrentIndex(5);
    form.radio_adsl->click();
    QCOMPARE(form.cbox_downloadspeed->count(), 4);
    QCOMPARE(form.cbox_downloadspeed->currentText(), QStringLiteral("100KB/S"));
    form.radio_line->click();
    QCOMPARE(form.cbox_downloadspeed->count(), 16);
    QCOMPARE(form.cbox_downloadspeed->currentText(), QStringLiteral("不限速"));
    // The unlimited entry carries 0 as its data, the same number a stored speed of 0 has.
    QCOMPARE(form.cbox_downloadspeed->currentData().toInt(), 0);
    // The checked button again: refilled, back to the first.
    form.cbox_downloadspeed->setCurrentIndex(3);
    // Clicking a radio button that is already checked emits clicked but not toggled. A refill tied
    // to toggled alone would leave index 3 selected here.
    form.radio_line->click();
    QCOMPARE(form.cbox_downloadspeed->currentIndex(), 0);
    QCOMPARE(comboTexts(form.cbox_downloadspeed).last(), QStringLiteral("20MB/S"));
    // The last of the 16 entries: 20 * 1024 * 1024 = 20971520.
    QCOMPARE(form.cbox_downloadspeed->itemData(15).toInt(), 20971520);
    dialog->onNoBtnClicked();
    QTRY_VERIFY(!guard);
}

// Exactly one of the two controls is usable at a time: the hourly link while the box is checked,
// the single speed list while it is not.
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
    // The hourly dialog is found because it is a child of this one. The check that follows keeps a
    // null result from being dereferenced.
    auto *hourly = dialog->findChild<SrcDownloadTimeSetDlg *>();
    QVERIFY(hourly);
    QVERIFY(hourly->isVisible());
    hourly->onNoBtnClicked();
    form.ckbox_time->click();
    QVERIFY(!form.btn_time->isEnabled());
    QVERIFY(form.cbox_downloadspeed->isEnabled());
    // The third click: on, off, on again. The box is therefore checked when the dialog saves, and
    // 1 is stored.
    form.ckbox_time->click();
    dialog->onYesBtnClicked();
    QTRY_VERIFY(!guard);
    QVERIFY(options().contains(QVariantList{"enablep2ptimespeed", "1"}));
}

// The dialog does not find the answer itself. It emits checkPortMap and waits in its pending state
// until oncheckPortResult is called, which the test does by hand.
void TestDownloadDialogs::portCheckStaysPending()
{
    auto *dialog = new SrcDownloadSetDlg(&m_parent);
    QPointer<SrcDownloadSetDlg> guard(dialog);
    SetForm form(dialog);
    QCOMPARE(form.label_upondesc->text(), QStringLiteral("未映射"));
    // The spy has to be connected before the click, or the signal would be missed.
    QSignalSpy asked(dialog, &SrcDownloadSetDlg::checkPortMap);
    form.checkPortBt->click();
    QCOMPARE(asked.count(), 1);
    QCOMPARE(form.checkPortBt->text(), QStringLiteral("检测中..."));
    // While the answer is open the button is disabled, so a second click can't ask again.
    QVERIFY(!form.checkPortBt->isEnabled());
    dialog->oncheckPortResult(true);
    QCOMPARE(form.label_upondesc->text(), QStringLiteral("已映射"));
    QCOMPARE(form.checkPortBt->text(), QStringLiteral("检测"));
    QVERIFY(form.checkPortBt->isEnabled());
    QCOMPARE(form.label_5->text(), QStringLiteral("请在路由器映射TCP 51443端口"));
    dialog->onNoBtnClicked();
    QTRY_VERIFY(!guard);
}

// Changes something in both dialogs and cancels both. The seeded values differ from what is chosen
// below, so a write that slipped through would change the tables.
void TestDownloadDialogs::cancelStoresNothing()
{
    QString error;
    QVERIFY(testpeer::gamemgr::addOptions(
        m_cafe.console(),
        {{"p2ptasknum", "2"}, {"p2pfibermode", "1"}, {"p2pdspeed", "1048576"}, {"enablep2ptimespeed", "0"}},
        &error));
    QVERIFY(testpeer::gamemgr::addSpeedLimits(m_cafe.console(), {{3, 0, 500}}, &error));
    const QVector<QVariantList> optionsBefore = options();
    const QVector<QVariantList> hoursBefore = hours();
    // Forgets the requests made so far, so the checks at the end see only what the dialogs caused.
    m_cafe.console().clearRequests();

    auto *dialog = new SrcDownloadSetDlg(&m_parent);
    QPointer<SrcDownloadSetDlg> guard(dialog);
    dialog->show();
    SetForm(dialog).radio_adsl->click();
    SetForm(dialog).cbox_tasknum->setCurrentIndex(4);
    // The order matters: the link that opens the hourly dialog is enabled only once this box is
    // checked.
    SetForm(dialog).ckbox_time->click();
    SetForm(dialog).btn_time->click();
    auto *hourly = dialog->findChild<SrcDownloadTimeSetDlg *>();
    QPointer<SrcDownloadTimeSetDlg> hourlyGuard(hourly);
    // Selects the whole table before the speed is chosen, so the change is as wide as the dialog
    // allows.
    hourTable(hourly)->selectAll();
    actionNamed(hourly->speedMenu(), QStringLiteral("2MB/S"))->trigger();
    hourly->onNoBtnClicked();
    QTRY_VERIFY(!hourlyGuard);
    dialog->onNoBtnClicked();
    QTRY_VERIFY(!guard);

    QCOMPARE(options(), optionsBefore);
    QCOMPARE(hours(), hoursBefore);
    // Equal tables alone would not show a write that stored the old value again, so the requests
    // are checked too.
    QVERIFY(m_cafe.console().requests(writes("tOption")).isEmpty());
    QVERIFY(m_cafe.console().requests(writes("tSpeedLimit")).isEmpty());
}

// The rows follow the order in which the options are saved: task count, fiber mode, speed, hourly
// switch. The message names the option that failed and lists the ones stored before it.
void TestDownloadDialogs::failedSaveIsReportedAndTheBoxStays_data()
{
    QTest::addColumn<QString>("failingOption");
    QTest::addColumn<bool>("unanswered");
    QTest::addColumn<QString>("message");
    // With the first option refused nothing has been stored, so the message says not saved instead
    // of not completely saved and has no list.
    QTest::newRow("first refused") << "p2ptasknum" << false
                                   << "错误:下载设置没有保存: 游戏管理服务拒绝了修改.";
    QTest::newRow("third refused") << "p2pdspeed" << false
                                   << "错误:下载设置没有全部保存: 保存\"下载限速\"时游戏管理服务拒绝了修改; "
                                      "已保存: 任务数量、光纤/ADSL模式.";
    QTest::newRow("last unanswered")
        << "enablep2ptimespeed" << true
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
    const testpeer::RequestMatch written = writes("tOption");
    // Both conditions have to hold: a write to tOption, and one that names this option. The other
    // options go through, which puts the failure at a chosen place in the order. The lambda holds
    // copies of what it captures, since the fault outlives this statement.
    const testpeer::Faults fault = failing(
        [written, failingOption](const Request &r) { return written(r) && r.sql.contains(failingOption); },
        unanswered);
    m_cafe.console().setFaults(Service::GameManager, PeerPort::Db, fault);
    dialog->onYesBtnClicked();
    // Runs pending events first, so that a box that was closing anyway would have had its chance
    // to do so.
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
    // Still the one message from the failed attempt: the successful save adds none.
    QCOMPARE(m_messages.size(), 1);
}

// Creates a QApplication, which the widgets need.
QTEST_MAIN(TestDownloadDialogs)
#include "tst_downloaddialogs.moc"
