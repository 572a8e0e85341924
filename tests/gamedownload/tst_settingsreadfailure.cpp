// Both download settings boxes when their read fails: no made-up values shown,
// nothing saved.
#include "DownloadDialogTest.h"

using namespace dialogtest;

// Each data row opens one of the two boxes while the read it depends on fails, then tries to
// confirm it and checks that the stored settings are unchanged.
class TestSettingsReadFailure : public DownloadDialogTest
{
    Q_OBJECT

private slots:
    void failedReadShowsNothingAndSavesNothing_data();
    void failedReadShowsNothingAndSavesNothing();
};

void TestSettingsReadFailure::failedReadShowsNothingAndSavesNothing_data()
{
    // hourly picks the box and unanswered the kind of failure, an error status or no reply, giving
    // four rows. The expected message is the box's own opening, the cause, and an ending common to
    // both.
    QTest::addColumn<bool>("hourly");
    QTest::addColumn<bool>("unanswered");
    QTest::addColumn<QString>("message");
    const QString locked = QStringLiteral("游戏管理服务返回了错误(database is locked)");
    const QString silent = QStringLiteral("游戏管理服务没有响应或回复无法读取");
    const QString tail = QStringLiteral(". 当前设置未知,不能保存,请稍后重新打开.");
    QTest::newRow("settings, error status") << false << false << "读取下载设置失败: " + locked + tail;
    QTest::newRow("settings, no reply") << false << true << "读取下载设置失败: " + silent + tail;
    QTest::newRow("hours, error status") << true << false << "读取分时段限速失败: " + locked + tail;
    QTest::newRow("hours, no reply") << true << true << "读取分时段限速失败: " + silent + tail;
}

// A read that fails is no answer: the box shows no made-up values, and 确定
// (or Return) cannot write the defaults over what the server holds.
void TestSettingsReadFailure::failedReadShowsNothingAndSavesNothing()
{
    QFETCH(bool, hourly);
    QFETCH(bool, unanswered);
    QFETCH(QString, message);
    QString error;
    // Known values are stored first, so that defaults written over them would show up in the
    // comparison at the end.
    QVERIFY(testpeer::gamemgr::addOptions(
        m_cafe.console(),
        {{"p2ptasknum", "2"}, {"p2pfibermode", "0"}, {"p2pdspeed", "204800"}, {"enablep2ptimespeed", "1"}},
        &error));
    QVERIFY(testpeer::gamemgr::addSpeedLimits(m_cafe.console(), {{3, 0, 500}, {9, 1, 0}}, &error));
    const QVector<QVariantList> optionsBefore = options();
    const QVector<QVariantList> hoursBefore = hours();
    // The fault matches on the exact SQL text, so other statements are not hit. If a box changes
    // its query, this string must change with it.
    const QString read = hourly ? QStringLiteral("select TIMES,enableupdate,speed from tSpeedLimit")
                                : QStringLiteral("select name,value from tOption");
    m_cafe.console().setFaults(Service::GameManager, PeerPort::Db,
                               failing([read](const Request &r) { return r.sql == read; }, unanswered));

    LTBox *dialog = nullptr;
    if (hourly)
        dialog = new SrcDownloadTimeSetDlg(&m_parent);
    else
        dialog = new SrcDownloadSetDlg(&m_parent);
    // The box is deleted while the test still runs, and the QPointer then turns null, which tells
    // an open box from a closed one.
    QPointer<LTBox> guard(dialog);
    dialog->show();
    // Proves that the read was sent and so met the fault. Without this, a box that never asked
    // would pass the checks for empty fields.
    QVERIFY(!m_cafe.console().requests([read](const Request &r) { return r.sql == read; }).isEmpty());
    const auto *yes = SetForm::find<QToolButton>(dialog, "YesBtn");
    QVERIFY(!yes->isEnabled());
    if (hourly) {
        QVERIFY(!static_cast<SrcDownloadTimeSetDlg *>(dialog)->loaded());
        QTableWidget *table = hourTable(dialog);
        QVERIFY(!table->isEnabled());
        for (int h = 0; h < 24; ++h) {
            // The period captions come from periodText and not from the server, so they are still
            // shown, while the two value columns stay empty.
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
        // Being visible does not rule out being cut off, so the note's rectangle is mapped into
        // the dialog's coordinates and must lie wholly inside.
        QVERIFY(dialog->rect().contains(QRect(note->mapTo(dialog, QPoint(0, 0)), note->size())));
    }

    // Calling the slot directly goes past the disabled button, and the Return key is a second way
    // in. Neither may save.
    dialog->onYesBtnClicked();
    QTest::keyClick(dialog, Qt::Key_Return);
    QCoreApplication::processEvents();
    // The box must still be open, with no message raised and no write sent for either table.
    QVERIFY(guard);
    QVERIFY(m_messages.isEmpty());
    QVERIFY(m_cafe.console().requests(writes("tOption")).isEmpty());
    QVERIFY(m_cafe.console().requests(writes("tSpeedLimit")).isEmpty());
    // The fault must be gone before the closing query below, which has to get an answer.
    m_cafe.console().clearFaults();
    QCOMPARE(options(), optionsBefore);
    QCOMPARE(hours(), hoursBefore);
    dialog->onNoBtnClicked();
    // Deletion may wait for the event loop, so this keeps checking until the guard is null.
    QTRY_VERIFY(!guard);
    // A read left unanswered lost the link: the next test needs it back.
    QTRY_VERIFY_WITH_TIMEOUT(!SendGameMgrSql("select name from tOption").isNull(), kLoadedWaitMs);
}

QTEST_MAIN(TestSettingsReadFailure)
#include "tst_settingsreadfailure.moc"
