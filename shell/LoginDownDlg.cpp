/*
 * Shows the login dialog and runs manual and automatic logins through one LoginAttempt. Both go
 * through beginAttempt, which turns the button off and shows the wait cursor, and come back to
 * onAttemptFinished, which undoes that. m_attemptKind tells them apart: a manual result stores the
 * settings and accepts the dialog or shows a tip, while an automatic one is left to the event loop
 * waiting in runAutoLogin. The address and password of a manual attempt are kept aside, because
 * the boxes can be edited while it runs.
 */
#include "LoginDownDlg.h"

#include "LoginAttempt.h"
#include "LoginStep.h"
#include "connection/ConfigFile.h"
#include "dataaccess/LoginResult.h"
#include "platform/IPv4.h"
#include "shell/platform/PasswordVault.h"
#include "ui_LoginDownDlg.h"

#include <QCheckBox>
#include <QEventLoop>
#include <QCursor>
#include <QGraphicsDropShadowEffect>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QStringList>

namespace {

// A part such as 010 matches too ([01]?\d\d?), so the box can hold one; onLoginDown checks the
// address again.
const char kAddressPattern[] =
    "^((2[0-4]\\d|25[0-5]|[01]?\\d\\d?)\\.){3}(2[0-4]\\d|25[0-5]|[01]?\\d\\d?)$";

// Accepts ASCII digits alone, not those of other scripts. An empty text passes, so the caller
// tests for that first.
bool isDecimal(const QString &text)
{
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

// Four decimal parts of at most 255, one of them written with a leading zero:
// the one way an address the operator means can fail the strict rule.
bool hasLeadingZeroPart(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char('.'), Qt::KeepEmptyParts);
    if (parts.size() != 4)
        return false;
    bool leadingZero = false;
    for (const QString &part : parts) {
        bool ok = false;
        // The order matters: toULongLong sets ok before it is read. A number too long for 64 bits
        // gives 0, which passes the comparison with 255 and is caught by !ok.
        if (part.isEmpty() || !isDecimal(part) || part.toULongLong(&ok) > 255 || !ok)
            return false;
        leadingZero = leadingZero || (part.size() > 1 && part.startsWith(QLatin1Char('0')));
    }
    return leadingZero;
}

} // namespace

LoginDownDlg::CursorOverride::~CursorOverride()
{
    if (m_active)
        QGuiApplication::restoreOverrideCursor();
}

void LoginDownDlg::CursorOverride::set(Qt::CursorShape shape)
{
    // Override cursors form a stack. The first call pushes one entry and later calls change it in
    // place, so the single restore in the destructor is enough.
    if (m_active) {
        QGuiApplication::changeOverrideCursor(QCursor(shape));
        return;
    }
    QGuiApplication::setOverrideCursor(QCursor(shape));
    m_active = true;
}

LoginDownDlg::LoginDownDlg(QWidget *parent)
    : FrameLessDialog(parent)
    , m_form(std::make_unique<Ui::LoginDownDlg>())
    , m_attempt(new LoginAttempt(this))
{
    m_form->setupUi(this);
    // Connected before runAutoLogin's own slot. Qt calls slots in the order of connection, so the
    // button, cursor and kind are back before the waiting loop is told to quit.
    connect(m_attempt, &LoginAttempt::finished, this, &LoginDownDlg::onAttemptFinished);
    init();
}

LoginDownDlg::~LoginDownDlg() = default;

void LoginDownDlg::init()
{
    Ui::LoginDownDlg &ui = *m_form;
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowIcon(QIcon(QStringLiteral(":/blassistant.ico")));
    // The title a second start of the program looks for.
    setWindowTitle(QStringLiteral("柏岭助手"));

    ui.btnClose->move(width() - ui.btnClose->width() - 61, 12);

    connect(ui.btnlogin, &QPushButton::clicked, this, &LoginDownDlg::onLoginDown);
    connect(ui.btnClose, &QPushButton::clicked, this, &QDialog::close);
    connect(ui.checkBox_autologin, &QCheckBox::clicked, this, &LoginDownDlg::onEnableAutoLogin);
    connect(ui.checkBox_remember_pwd, &QCheckBox::clicked, this, &LoginDownDlg::onEnableRememberPwd);
    // Signal to signal: Return in either box is a click on 登录.
    connect(ui.lineEdit_addr, SIGNAL(returnPressed()), ui.btnlogin, SIGNAL(clicked()), Qt::UniqueConnection);
    connect(ui.lineEdit_password, SIGNAL(returnPressed()), ui.btnlogin, SIGNAL(clicked()), Qt::UniqueConnection);

    m_addressValidator =
        new QRegularExpressionValidator(QRegularExpression(QString::fromLatin1(kAddressPattern)), this);
    // With the validator set, Return in this box gives no signal until the text matches in full. A
    // click on the button still reaches onLoginDown with an empty or half-typed address.
    ui.lineEdit_addr->setValidator(m_addressValidator);

    ui.checkBox_autologin->setChecked(ReadConfigInt(ConfigKey::EnableAutoLogin) != 0);
    // The stored password is offered for the address it was sealed for, whenever
    // the address box holds that address (a failed login elsewhere leaves
    // serverip pointing at the other address).
    m_offerStoredPassword = ReadConfigInt(ConfigKey::EnableRememberPwd) != 0;
    ui.checkBox_remember_pwd->setChecked(m_offerStoredPassword);
    // Connected before the address is set below, and after the offer flag is read, so that setting
    // the address fills in the password. An empty stored address changes no text and offers
    // nothing.
    connect(ui.lineEdit_addr, &QLineEdit::textChanged, this, &LoginDownDlg::offerStoredPassword);
    ui.lineEdit_addr->setText(ReadConfigString(ConfigKey::ServerIp, kConfigTextUnits, QString()).trimmed());
    ui.label_tip->hide();

    ui.btnlogin->installEventFilter(this);

    setTabOrder(ui.lineEdit_addr, ui.lineEdit_password);
    setTabOrder(ui.lineEdit_password, ui.checkBox_remember_pwd);
    setTabOrder(ui.checkBox_remember_pwd, ui.checkBox_autologin);
    setTabOrder(ui.checkBox_autologin, ui.btnlogin);
    setTabOrder(ui.btnlogin, ui.btnClose);
    setTabOrder(ui.btnClose, ui.lineEdit_addr);

    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setOffset(0, 0);
    shadow->setColor(QColor(QStringLiteral("#000000")));
    shadow->setBlurRadius(5);
    setGraphicsEffect(shadow);

    // Focus goes to the first thing still missing; with both boxes filled, Return logs in straight
    // away.
    if (ui.lineEdit_addr->text().isEmpty())
        ui.lineEdit_addr->setFocus();
    else if (ui.lineEdit_password->text().isEmpty())
        ui.lineEdit_password->setFocus();
    else
        ui.btnlogin->setFocus();
}

bool LoginDownDlg::isAddressValid() const
{
    return platform::parseIPv4(m_form->lineEdit_addr->text(), nullptr);
}

void LoginDownDlg::offerStoredPassword(const QString &address)
{
    QLineEdit *box = m_form->lineEdit_password;
    const bool holdsOffer = !m_offeredPassword.isEmpty() && box->text() == m_offeredPassword;
    if (!box->text().isEmpty() && !holdsOffer)
        return; // typed by the operator: the address box never takes it away
    const QString password = m_offerStoredPassword
        ? loginstep::readRememberedPasswordFor(address, PasswordVault::kDialogPlainChars)
        : QString();
    box->setText(password); // the box keeps at most 20 characters
    // Read back from the box, not taken from password: compared with an uncut text, a shortened
    // offer would look like something the operator typed.
    m_offeredPassword = box->text();
}

bool LoginDownDlg::isLoginRunning() const
{
    return m_attempt->isRunning();
}

int LoginDownDlg::runAutoLogin(const QString &password)
{
    m_closedDuringAutoLogin = false;
    setWindowModality(Qt::ApplicationModal);
    show();
    QEventLoop waiting;
    // This value is returned if the loop ends without an outcome, as when the application quits.
    int result = LoginNoConnection;
    const QMetaObject::Connection done = connect(m_attempt, &LoginAttempt::finished, &waiting, [&](int r) {
        result = r;
        waiting.quit();
    });
    m_attemptKind = AttemptKind::Automatic;
    beginAttempt(password);
    // The worker's outcome arrives as a queued call, so finished cannot come before this loop runs
    // and its quit() is not lost.
    waiting.exec();
    // The lambda refers to locals of this call and must not be called after it returns.
    disconnect(done);
    // Closing the dialog does not end the loop, so a close is noticed here, after the attempt, by
    // the dialog being hidden.
    m_closedDuringAutoLogin = !isVisible();
    return result;
}

void LoginDownDlg::beginAttempt(const QString &password)
{
    m_form->btnlogin->setEnabled(false);
    m_cursor.set(Qt::WaitCursor);
    m_attempt->start(password);
}

void LoginDownDlg::onAttemptFinished(int result)
{
    m_form->btnlogin->setEnabled(true);
    m_cursor.set(Qt::ArrowCursor);
    const AttemptKind kind = m_attemptKind;
    m_attemptKind = AttemptKind::None;
    const QString address = m_attemptAddress;
    const QString password = m_attemptPassword;
    // The copies above serve the rest of this call; the member does not hold the password past the
    // attempt.
    m_attemptPassword.clear();
    if (kind != AttemptKind::Manual)
        return; // the automatic login's waiter takes the result
    switch (result) {
    case 1:
        // Settings are stored on this branch alone, so a refused password does not replace the
        // remembered one.
        storeSettingsAfterLogin(address, password);
        accept();
        return;
    case -2:
        showTip(QStringLiteral("禁止柏岭助手远程访问, 请先开启此选项。"));
        return;
    case -3:
        showTip(QStringLiteral("密码输入错误!"));
        return;
    default:
        showTip(QStringLiteral("连接服务器失败,地址可能有误."));
        return;
    }
}

void LoginDownDlg::showTip(const QString &text)
{
    m_form->label_tip->setText(text);
    m_form->label_tip->show();
}

void LoginDownDlg::onLoginDown()
{
    // Return in a box reaches here while the button is off.
    if (m_attempt->isRunning())
        return;
    Ui::LoginDownDlg &ui = *m_form;
    ui.label_tip->clear();
    ui.label_tip->show();

    const QString address = ui.lineEdit_addr->text();
    const QString password = ui.lineEdit_password->text();
    // The checks return at the first failure, one tip at a time, and nothing is written to the
    // configuration until they have all passed.
    if (address.isEmpty()) {
        showTip(QStringLiteral("请输入控制台地址!"));
        return;
    }
    if (!isAddressValid()) {
        showTip(hasLeadingZeroPart(address) ? QStringLiteral("输入控制台地址非法,各段不能有前导0!")
                                            : QStringLiteral("输入控制台地址非法!"));
        return;
    }
    if (loginstep::isRefusedOnUpdateServer(address)) {
        showTip(QStringLiteral("不能在柏岭更新服务器上运行柏岭助手!"));
        return;
    }
    if (password.isEmpty()) {
        showTip(QStringLiteral("请输入柏岭助手登录密码!"));
        return;
    }

    // Written before the attempt starts, since beginAttempt is given the password but no address.
    // It stays written when the login fails.
    WriteConfigString(ConfigKey::ServerIp, address);
    // The attempt runs off the GUI thread; onAttemptFinished shows its outcome.
    m_attemptKind = AttemptKind::Manual;
    m_attemptAddress = address;
    m_attemptPassword = password;
    beginAttempt(password);
}

void LoginDownDlg::storeSettingsAfterLogin(const QString &address, const QString &password)
{
    Ui::LoginDownDlg &ui = *m_form;
    if (ui.checkBox_remember_pwd->isChecked()) {
        WriteConfigInt(ConfigKey::EnableRememberPwd, 1);
        loginstep::writeRememberedPassword(password, address);
    } else {
        // Remembering off with automatic login on cannot be reached by clicks, as the two click
        // handlers exclude it, but init can read that pair from the configuration.
        WriteConfigInt(ConfigKey::EnableRememberPwd, 0);
        // Automatic login still needs the stored password; otherwise nothing keeps it.
        if (ui.checkBox_autologin->isChecked())
            loginstep::upgradePlainRememberedPassword();
        else
            loginstep::forgetRememberedPassword();
    }
    if (ui.checkBox_autologin->isChecked()) {
        WriteConfigInt(ConfigKey::EnableAutoLogin, 1);
        ui.checkBox_remember_pwd->setChecked(true);
    } else {
        WriteConfigInt(ConfigKey::EnableAutoLogin, 0);
    }
}

void LoginDownDlg::onEnableAutoLogin()
{
    // Automatic login needs a remembered password. Both handlers hang on clicked, which setChecked
    // does not emit, so ticking the other box here does not run onEnableRememberPwd and undo the
    // choice.
    if (m_form->checkBox_autologin->isChecked())
        m_form->checkBox_remember_pwd->setChecked(true);
}

void LoginDownDlg::onEnableRememberPwd()
{
    // Any click on the remember box, on or off, switches automatic login off.
    if (m_form->checkBox_autologin->isChecked())
        m_form->checkBox_autologin->setChecked(false);
}

void LoginDownDlg::keyPressEvent(QKeyEvent *event)
{
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter)
        return; // Escape included: nothing closes the dialog but its close button
    Ui::LoginDownDlg &ui = *m_form;
    // The event is not passed to QDialog, whose own handling would press a default button. Return
    // typed in a text box finds none of these focused, so it does not click twice.
    if (ui.btnlogin->hasFocus())
        ui.btnlogin->click();
    if (ui.btnClose->hasFocus())
        ui.btnClose->click();
    if (ui.checkBox_autologin->hasFocus())
        ui.checkBox_autologin->click();
}

bool LoginDownDlg::eventFilter(QObject *watched, QEvent *event)
{
    if (watched->objectName() != QLatin1String("btnlogin") || m_attempt->isRunning())
        return FrameLessDialog::eventFilter(watched, event); // the wait cursor stays while a login runs
    QWidget *button = m_form->btnlogin;
    // Both sides of the test are in screen coordinates, as QCursor::pos() is.
    const QRect onScreen(button->mapToGlobal(QPoint(0, 0)), button->size());
    // Whatever event brought us here, a pointer outside the button gets the arrow; this is how
    // leaving the button is handled.
    if (!onScreen.contains(QCursor::pos())) {
        m_cursor.set(Qt::ArrowCursor);
    } else {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            m_cursor.set(Qt::ArrowCursor);
            m_loginPressed = true;
            break;
        case QEvent::MouseButtonRelease:
            m_cursor.set(Qt::PointingHandCursor);
            m_loginPressed = false;
            break;
        case QEvent::MouseMove:
            m_cursor.set(Qt::PointingHandCursor);
            break;
        default:
            // While the button is held down, other events such as a repaint must not bring the
            // hand back.
            if (!m_loginPressed)
                m_cursor.set(Qt::PointingHandCursor);
            break;
        }
    }
    // The filter just follows the events for the cursor; the base class decides whether they go on
    // to the button.
    return FrameLessDialog::eventFilter(watched, event);
}

void LoginDownDlg::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    QPainter painter(this);
    // Qt 5.15 ignores the high-quality flag; plain antialiasing is what it gives.
    painter.setRenderHints(QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform | QPainter::Antialiasing);
    const QPixmap background(QStringLiteral(":/window/images/window/bg-login.png"));
    // The pixmap is null when the resource bundle is not registered; the dialog then has no
    // background, though its widgets still paint.
    if (background.isNull())
        return;
    // Stretched to the dialog's size without keeping proportions, so the picture covers it
    // whatever its own size.
    painter.drawPixmap(rect(), background.scaled(size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}
