// The login dialog on its own: its form, what it shows from the settings,
// its keys, its two boxes, the address rule and the cursor it leaves behind.
#include "BlResources.h"
#include "shell/LoginDownDlg.h"
#include "shell/platform/PasswordVault.h"
#include "ui_LoginDownDlg.h"

#include "common/TempSettings.h"

#include "connection/ConfigFile.h"

#include <QCheckBox>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <memory>

namespace {

// Each PasswordVault::protect call in this file binds its password to this address, so it is the
// one address for which the dialog is expected to show a sealed password.
const QString kAddress = QStringLiteral("127.10.4.1"); // settings only; nothing connects

// Gives the unsealed form a stored password may also have: the Base64 text of its UTF-8 bytes, so
// "old-pw" becomes "b2xkLXB3". It is bound to no address.
QString plainForm(const QString &password)
{
    return QString::fromLatin1(password.toUtf8().toBase64());
}

} // namespace

// Each test makes its own LoginDownDlg and reads the widgets through form(). The dialog fills its
// boxes from the settings while it is constructed, so a test has to write its settings first;
// init() empties them before every test and data row. Qt Test calls a data function before init()
// but after initTestCase(), so the passwords sealed there already use the key file in m_keyDir.
class TestLoginDownDlg : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void form();
    void tabOrder();
    void fieldsFromSettings_data();
    void fieldsFromSettings();
    void storedPasswordOnlyForItsAddress();
    void addressRule_data();
    void addressRule();
    void returnInAddressBoxNeedsFullAddress_data();
    void returnInAddressBoxNeedsFullAddress();
    void keysOnTheDialog_data();
    void keysOnTheDialog();
    void boxRules();
    void closeButtonRejects();
    void overrideCursorEndsWithTheDialog();

private:
    // Held by pointer so that it is made in initTestCase() and gone after cleanupTestCase(), not
    // tied to the lifetime of the test object.
    std::unique_ptr<TempSettings> m_settings;
    QTemporaryDir m_keyDir;
};

void TestLoginDownDlg::initTestCase()
{
    initBlResources();
    m_settings = std::make_unique<TempSettings>();
    // A failed check returns from here at once, so the vault is not pointed at a folder that could
    // not be made.
    QVERIFY(m_settings->isValid() && m_keyDir.isValid());
    PasswordVault::setKeyFilePathForTest(m_keyDir.filePath(QStringLiteral("key")));
}

void TestLoginDownDlg::cleanupTestCase()
{
    // The vault's path is process-wide, while m_keyDir removes its folder when the test object is
    // destroyed; the path must not go on naming a file in there.
    PasswordVault::setKeyFilePathForTest(QString());
    m_settings.reset();
}

void TestLoginDownDlg::init()
{
    m_settings->clear();
}

void TestLoginDownDlg::form()
{
    LoginDownDlg dialog;
    Ui::LoginDownDlg &ui = *dialog.form();
    QCOMPARE(dialog.objectName(), QStringLiteral("LoginDownDlg"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("柏岭助手"));
    // Minimum and maximum are equal, which is what keeps the frameless window from being resized.
    QCOMPARE(dialog.minimumSize(), QSize(682, 302));
    QCOMPARE(dialog.maximumSize(), QSize(682, 302));
    QVERIFY(dialog.windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(dialog.testAttribute(Qt::WA_TranslucentBackground));

    QCOMPARE(ui.checkBox_autologin->text(), QStringLiteral("自动登录"));
    QCOMPARE(ui.checkBox_remember_pwd->text(), QStringLiteral("记住密码"));
    QCOMPARE(ui.btnlogin->text(), QStringLiteral("登录"));
    QCOMPARE(ui.lineEdit_addr->geometry(), QRect(430, 120, 150, 22));
    QCOMPARE(ui.lineEdit_password->geometry(), QRect(430, 160, 150, 22));
    QCOMPARE(ui.btnlogin->geometry(), QRect(400, 250, 150, 24));
    QCOMPARE(ui.checkBox_remember_pwd->geometry(), QRect(400, 200, 71, 16));
    QCOMPARE(ui.checkBox_autologin->geometry(), QRect(520, 200, 71, 16));
    QCOMPARE(ui.label_tip->geometry(), QRect(360, 220, 281, 31));
    QCOMPARE(ui.btnClose->pos(), QPoint(609, 12));
    QCOMPARE(ui.lineEdit_password->echoMode(), QLineEdit::Password);
    QCOMPARE(int(ui.lineEdit_password->inputMethodHints()), 0x47);
    QCOMPARE(ui.lineEdit_addr->maxLength(), 20);
    QCOMPARE(ui.lineEdit_password->maxLength(), 20);
    // A push button in a QDialog is auto-default unless told otherwise, and Return pressed on
    // another widget could then press it. keysOnTheDialog() relies on this being off: Return on
    // 记住密码 must start no login.
    QVERIFY(!ui.btnlogin->autoDefault());
    // Its texts are never read as markup.
    QCOMPARE(ui.label_tip->textFormat(), Qt::PlainText);
    // isHidden() is used because the dialog has not been shown: isVisible() would be false for
    // every child, while isHidden() tells that this label was hidden on its own account.
    QVERIFY(ui.label_tip->isHidden());

    // The cast gives null both when there is no effect and when it is of another kind, so the
    // check below covers the two cases before the pointer is used.
    auto *shadow = qobject_cast<QGraphicsDropShadowEffect *>(dialog.graphicsEffect());
    QVERIFY(shadow);
    QCOMPARE(shadow->blurRadius(), 5.0);
    QCOMPARE(shadow->offset(), QPointF(0, 0));

}

void TestLoginDownDlg::tabOrder()
{
    LoginDownDlg dialog;
    dialog.show();
    // Without an active window QApplication::focusWidget() is null, and the key clicks below would
    // have no target.
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    const Ui::LoginDownDlg &ui = *dialog.form();
    ui.lineEdit_addr->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), ui.lineEdit_addr);
    // The list starts after the address box and ends with it, so six Tabs must close the circle
    // without stopping at any other widget.
    const QList<QWidget *> order = {ui.lineEdit_password, ui.checkBox_remember_pwd, ui.checkBox_autologin,
                                    ui.btnlogin, ui.btnClose, ui.lineEdit_addr};
    for (QWidget *next : order) {
        // Tab goes to whichever widget has the focus now, so each step builds on the one just
        // checked and the first wrong stop ends the test.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), next);
    }
}

void TestLoginDownDlg::fieldsFromSettings_data()
{
    QTest::addColumn<bool>("hasFile");
    QTest::addColumn<QString>("serverIp");
    QTest::addColumn<int>("autoLogin");
    QTest::addColumn<int>("remember");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("addressBox");
    QTest::addColumn<bool>("autoBox");
    QTest::addColumn<bool>("rememberBox");
    QTest::addColumn<QString>("passwordBox");
    // The expected focus is the first place that still needs input: the address box if it is
    // empty, then the password box, and the login button once both are filled.
    QTest::addColumn<QString>("focus");

    const QString sealed = PasswordVault::protect(QStringLiteral("pw-密"), kAddress);
    QString tampered = sealed;
    // Swaps one character for x, or for y if it already is x, so the value is sure to differ from
    // the sealed one while its length stays the same.
    tampered[10] = tampered[10] == QLatin1Char('x') ? QLatin1Char('y') : QLatin1Char('x');
    const QString longPassword = QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789");

    QTest::newRow("no settings") << false << QString() << 0 << 0 << QString() << QString() << false << false
                                 << QString() << "lineEdit_addr";
    QTest::newRow("address trimmed") << true << QStringLiteral("  127.10.4.1 \t") << 0 << 0 << QString() << kAddress
                                     << false << false << QString() << "lineEdit_password";
    // Any value but 0 is expected to tick the box, although the login step starts an automatic
    // login for exactly 1.
    QTest::newRow("auto 2 shows ticked") << true << kAddress << 2 << 0 << QString() << kAddress << true << false
                                         << QString() << "lineEdit_password";
    QTest::newRow("remembered, protected") << true << kAddress << 1 << 1 << sealed << kAddress << true << true
                                           << QStringLiteral("pw-密") << "btnlogin";
    QTest::newRow("remembered, plain form") << true << kAddress << 0 << 1 << plainForm(QStringLiteral("old-pw"))
                                            << kAddress << false << true << QStringLiteral("old-pw") << "btnlogin";
    // The password has 36 characters and the box takes 20, so "abcdefghijklmnopqrst" remains and
    // the focus still goes to the login button.
    QTest::newRow("remembered, long plain form cut by the box")
        << true << kAddress << 0 << 1 << plainForm(longPassword) << kAddress << false << true << longPassword.left(20)
        << "btnlogin";
    QTest::newRow("remembered, tampered") << true << kAddress << 0 << 1 << tampered << kAddress << false << true
                                          << QString() << "lineEdit_password";
    QTest::newRow("remembered for another address")
        << true << QStringLiteral("127.10.4.2") << 0 << 1 << sealed << QStringLiteral("127.10.4.2") << false << true
        << QString() << "lineEdit_password";
    QTest::newRow("not remembered: stored value not shown")
        << true << kAddress << 0 << 0 << sealed << kAddress << false << false << QString() << "lineEdit_password";
}

void TestLoginDownDlg::fieldsFromSettings()
{
    QFETCH(bool, hasFile);
    QFETCH(QString, serverIp);
    QFETCH(int, autoLogin);
    QFETCH(int, remember);
    QFETCH(QString, stored);
    QFETCH(QString, addressBox);
    QFETCH(bool, autoBox);
    QFETCH(bool, rememberBox);
    QFETCH(QString, passwordBox);
    QFETCH(QString, focus);
    // Without a file nothing is written, so the dialog meets the settings just as init() emptied
    // them.
    if (hasFile) {
        WriteConfigString(ConfigKey::ServerIp, serverIp);
        WriteConfigInt(ConfigKey::EnableAutoLogin, unsigned(autoLogin));
        WriteConfigInt(ConfigKey::EnableRememberPwd, unsigned(remember));
        WriteConfigString(ConfigKey::Password, stored);
    }

    LoginDownDlg dialog;
    const Ui::LoginDownDlg &ui = *dialog.form();
    QCOMPARE(ui.lineEdit_addr->text(), addressBox);
    QCOMPARE(ui.checkBox_autologin->isChecked(), autoBox);
    QCOMPARE(ui.checkBox_remember_pwd->isChecked(), rememberBox);
    QCOMPARE(ui.lineEdit_password->text(), passwordBox);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    // Checked before the name is read, since a null focus widget would crash the test instead of
    // failing it.
    QVERIFY(QApplication::focusWidget());
    QCOMPARE(QApplication::focusWidget()->objectName(), focus);
}

// The password is sealed for its console address. After a failed login
// elsewhere serverip names that other address: the password comes back when
// the operator types the original address again, and for no other address.
void TestLoginDownDlg::storedPasswordOnlyForItsAddress()
{
    const QString elsewhere = QStringLiteral("127.10.4.2");
    WriteConfigString(ConfigKey::ServerIp, elsewhere);
    WriteConfigInt(ConfigKey::EnableRememberPwd, 1);
    WriteConfigString(ConfigKey::Password, PasswordVault::protect(QStringLiteral("pw-密"), kAddress));

    LoginDownDlg dialog;
    QLineEdit *address = dialog.form()->lineEdit_addr;
    QLineEdit *password = dialog.form()->lineEdit_password;
    QCOMPARE(address->text(), elsewhere);
    QCOMPARE(password->text(), QString());

    // setText() emits textChanged at once, so the password box must have followed by the next
    // line, with no event loop run in between.
    address->setText(kAddress);
    QCOMPARE(password->text(), QStringLiteral("pw-密"));
    address->setText(QStringLiteral("127.10.4.3"));
    QCOMPARE(password->text(), QString());
    address->setText(elsewhere);
    QCOMPARE(password->text(), QString());

    // Typed by the operator: never replaced or taken away by the address box.
    address->setText(kAddress);
    // setText() does not emit textEdited, yet the dialog has to treat this text as the operator's
    // own, because it differs from what the dialog filled in.
    password->setText(QStringLiteral("typed"));
    address->setText(elsewhere);
    QCOMPARE(password->text(), QStringLiteral("typed"));
    address->setText(kAddress);
    QCOMPARE(password->text(), QStringLiteral("typed"));

    // Not remembered: nothing is offered at all.
    WriteConfigInt(ConfigKey::EnableRememberPwd, 0);
    // Made after the setting was changed, and given the very address the password is sealed for,
    // so the setting alone can be what keeps the box empty.
    LoginDownDlg forgetful;
    forgetful.form()->lineEdit_addr->setText(kAddress);
    QCOMPARE(forgetful.form()->lineEdit_password->text(), QString());
}

// The rule the rows spell out: exactly four parts divided by dots, each 0 to 255 in plain ASCII
// digits, with no sign, blank or leading zero. A single 0 is a whole part and stays valid.
void TestLoginDownDlg::addressRule_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");

    QTest::newRow("plain") << QStringLiteral("192.168.0.1") << true;
    QTest::newRow("zeros") << QStringLiteral("0.0.0.0") << true;
    QTest::newRow("255") << QStringLiteral("255.255.255.255") << true;
    // inet_addr would read these as octal and reach another host.
    QTest::newRow("leading zeros") << QStringLiteral("010.001.000.009") << false;
    QTest::newRow("one leading zero") << QStringLiteral("192.168.1.010") << false;
    QTest::newRow("double zero") << QStringLiteral("10.00.0.1") << false;
    QTest::newRow("256") << QStringLiteral("1.2.3.256") << false;
    QTest::newRow("three parts") << QStringLiteral("1.2.3") << false;
    QTest::newRow("five parts") << QStringLiteral("1.2.3.4.5") << false;
    QTest::newRow("empty part") << QStringLiteral("1..3.4") << false;
    QTest::newRow("trailing dot") << QStringLiteral("1.2.3.") << false;
    QTest::newRow("sign") << QStringLiteral("1.2.+3.4") << false;
    QTest::newRow("blank") << QStringLiteral("1.2.3.4 ") << false;
    // The last part is an Arabic-Indic digit four. QChar::isDigit() accepts it, so a check built
    // on that call would let it through.
    QTest::newRow("other digits") << QStringLiteral("1.2.3.\u0664") << false;
    // The last part does not fit in 32 bits; it must be refused rather than overflow during
    // conversion.
    QTest::newRow("huge part") << QStringLiteral("1.2.3.99999999999") << false;
}

void TestLoginDownDlg::addressRule()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    LoginDownDlg dialog;
    dialog.form()->lineEdit_addr->setValidator(nullptr); // the rule on its own, whatever the box lets in
    // The form's own limit is 20 characters; with room to spare, the rule sees each text whole.
    dialog.form()->lineEdit_addr->setMaxLength(40);
    dialog.form()->lineEdit_addr->setText(text);
    QCOMPARE(dialog.isAddressValid(), valid);
}

void TestLoginDownDlg::returnInAddressBoxNeedsFullAddress_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("tip"); // empty: the login was not started

    // The password box is empty, so a login that starts stops at the missing password. That tip is
    // the sign that Return got past the address box.
    QTest::newRow("full address") << QStringLiteral("127.10.4.1") << QStringLiteral("请输入柏岭助手登录密码!");
    QTest::newRow("partial address") << QStringLiteral("127.10.4") << QString();
}

void TestLoginDownDlg::returnInAddressBoxNeedsFullAddress()
{
    QFETCH(QString, typed);
    QFETCH(QString, tip);
    LoginDownDlg dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QLineEdit *address = dialog.form()->lineEdit_addr;
    address->setFocus();
    // Typed key by key, because keys pass through the box's validator and setText() does not; the
    // comparison below shows that no character was refused.
    QTest::keyClicks(address, typed);
    QCOMPARE(address->text(), typed);
    QTest::keyClick(address, Qt::Key_Return);
    QCOMPARE(dialog.form()->label_tip->text(), tip);
    QCOMPARE(dialog.form()->label_tip->isHidden(), tip.isEmpty());
    QVERIFY(dialog.isVisible());
}

void TestLoginDownDlg::keysOnTheDialog_data()
{
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("autoBoxAfter");
    QTest::addColumn<QString>("tip");
    QTest::addColumn<bool>("visibleAfter");

    // QDialog closes on Escape by default; here the dialog has to stay open.
    QTest::newRow("Escape") << "lineEdit_password" << int(Qt::Key_Escape) << false << QString() << true;
    QTest::newRow("Return on 记住密码") << "checkBox_remember_pwd" << int(Qt::Key_Return) << false << QString() << true;
    QTest::newRow("Return on 自动登录") << "checkBox_autologin" << int(Qt::Key_Return) << true << QString() << true;
    // Address and password are both empty, and the tip names the address, so that check comes
    // first.
    QTest::newRow("Enter on 登录") << "btnlogin" << int(Qt::Key_Enter) << false
                                 << QStringLiteral("请输入控制台地址!") << true;
    QTest::newRow("Return in password box") << "lineEdit_password" << int(Qt::Key_Return) << false
                                            << QStringLiteral("请输入控制台地址!") << true;
    QTest::newRow("Return on the close button") << "btnClose" << int(Qt::Key_Return) << false << QString() << false;
}

void TestLoginDownDlg::keysOnTheDialog()
{
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(bool, autoBoxAfter);
    QFETCH(QString, tip);
    QFETCH(bool, visibleAfter);
    LoginDownDlg dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    // The rows hold object names because the widgets do not exist yet when the data function runs.
    auto *target = dialog.findChild<QWidget *>(focus);
    QVERIFY(target);
    target->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), target);

    QTest::keyClick(target, Qt::Key(key));

    QCOMPARE(dialog.isVisible(), visibleAfter);
    QCOMPARE(dialog.form()->checkBox_autologin->isChecked(), autoBoxAfter);
    QCOMPARE(dialog.form()->label_tip->text(), tip);
    // A dialog still open has no outcome yet, so the result is looked at only in the row that
    // closes it.
    if (!visibleAfter)
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
}

void TestLoginDownDlg::boxRules()
{
    LoginDownDlg dialog;
    QCheckBox *autoBox = dialog.form()->checkBox_autologin;
    QCheckBox *rememberBox = dialog.form()->checkBox_remember_pwd;

    autoBox->click(); // ticks both
    QVERIFY(autoBox->isChecked() && rememberBox->isChecked());
    rememberBox->click(); // unticks both
    QVERIFY(!autoBox->isChecked() && !rememberBox->isChecked());
    rememberBox->click(); // only itself
    QVERIFY(!autoBox->isChecked() && rememberBox->isChecked());
    // At this point 记住密码 alone is ticked. The three clicks go through both ticked, both clear and
    // both ticked again.
    autoBox->click();
    rememberBox->click(); // any change of 记住密码 drops 自动登录, even to ticked
    autoBox->click();
    QVERIFY(autoBox->isChecked() && rememberBox->isChecked());
    autoBox->click(); // unticking 自动登录 leaves 记住密码
    QVERIFY(!autoBox->isChecked() && rememberBox->isChecked());
}

void TestLoginDownDlg::closeButtonRejects()
{
    LoginDownDlg dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    dialog.form()->btnClose->click();
    // This is the telling check: a new QDialog already has the result Rejected, so the line below
    // would hold even without the click.
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
}

void TestLoginDownDlg::overrideCursorEndsWithTheDialog()
{
    // The override cursor belongs to the application, so one left by an earlier test would spoil
    // the checks below.
    QVERIFY(!QGuiApplication::overrideCursor());
    {
        LoginDownDlg dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QPushButton *login = dialog.form()->btnlogin;
        QCursor::setPos(login->mapToGlobal(login->rect().center()));
        // Sent by hand, so the test does not depend on the platform reporting that the pointer
        // entered the button.
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(login, &enter);
        QVERIFY(QGuiApplication::overrideCursor());
        QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::PointingHandCursor);
        QTest::mousePress(login, Qt::LeftButton);
        QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::ArrowCursor);
        QTest::mouseRelease(login, Qt::LeftButton);
        // Override cursors form a stack and this reads its top, so the shape cannot tell a change
        // from a second push. The check after the block does: the dialog goes while the button is
        // still hovered, and anything left on the stack would show.
        QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::PointingHandCursor);
    }
    // One override at most, and none once the dialog is gone.
    QVERIFY(!QGuiApplication::overrideCursor());
}

QTEST_MAIN(TestLoginDownDlg)
#include "tst_logindowndlg.moc"
