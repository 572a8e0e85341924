#include "LoginDownDlg.h"

#include "LoginStep.h"
#include "Ui_LoginDownDlg.h"
#include "connection/ConfigFile.h"
#include "shell/platform/PasswordVault.h"

#include <QCheckBox>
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

namespace {

const char kAddressPattern[] =
    "^((2[0-4]\\d|25[0-5]|[01]?\\d\\d?)\\.){3}(2[0-4]\\d|25[0-5]|[01]?\\d\\d?)$";

bool isDecimal(const QString &text)
{
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

} // namespace

LoginDownDlg::CursorOverride::~CursorOverride()
{
    if (m_active)
        QGuiApplication::restoreOverrideCursor();
}

void LoginDownDlg::CursorOverride::set(Qt::CursorShape shape)
{
    if (m_active) {
        QGuiApplication::changeOverrideCursor(QCursor(shape));
        return;
    }
    QGuiApplication::setOverrideCursor(QCursor(shape));
    m_active = true;
}

LoginDownDlg::LoginDownDlg(QWidget *parent)
    : FrameLessDialog(parent)
    , m_form(std::make_unique<Ui_LoginDownDlg>())
{
    m_form->setupUi(this);
    init();
}

LoginDownDlg::~LoginDownDlg() = default;

void LoginDownDlg::init()
{
    Ui_LoginDownDlg &ui = *m_form;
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
    ui.lineEdit_addr->setValidator(m_addressValidator);

    ui.lineEdit_addr->setText(ReadConfigString(ConfigKey::ServerIp, kConfigTextUnits, QString()).trimmed());
    ui.checkBox_autologin->setChecked(ReadConfigInt(ConfigKey::EnableAutoLogin) != 0);
    if (ReadConfigInt(ConfigKey::EnableRememberPwd) != 0) {
        ui.checkBox_remember_pwd->setChecked(true);
        const QString password = loginstep::readRememberedPassword(PasswordVault::kDialogPlainChars);
        if (!password.isEmpty())
            ui.lineEdit_password->setText(password); // the box keeps at most 20 characters
    } else {
        ui.checkBox_remember_pwd->setChecked(false);
    }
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

    if (ui.lineEdit_addr->text().isEmpty())
        ui.lineEdit_addr->setFocus();
    else if (ui.lineEdit_password->text().isEmpty())
        ui.lineEdit_password->setFocus();
    else
        ui.btnlogin->setFocus();
}

bool LoginDownDlg::isAddressValid() const
{
    const QStringList parts = m_form->lineEdit_addr->text().split(QLatin1Char('.'), Qt::KeepEmptyParts);
    if (parts.size() != 4)
        return false;
    for (const QString &part : parts) {
        bool ok = false;
        if (part.isEmpty() || !isDecimal(part) || part.toULongLong(&ok) > 255 || !ok)
            return false;
    }
    return true;
}

void LoginDownDlg::showTip(const QString &text)
{
    m_form->label_tip->setText(text);
    m_form->label_tip->show();
}

void LoginDownDlg::onLoginDown()
{
    Ui_LoginDownDlg &ui = *m_form;
    ui.label_tip->clear();
    ui.label_tip->show();

    const QString address = ui.lineEdit_addr->text();
    const QString password = ui.lineEdit_password->text();
    if (address.isEmpty()) {
        showTip(QStringLiteral("请输入控制台地址!"));
        return;
    }
    if (!isAddressValid()) {
        showTip(QStringLiteral("输入控制台地址非法!"));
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

    WriteConfigString(ConfigKey::ServerIp, address);
    switch (LoginToServer(address, password)) {
    case 1:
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

void LoginDownDlg::storeSettingsAfterLogin(const QString &address, const QString &password)
{
    Ui_LoginDownDlg &ui = *m_form;
    if (ui.checkBox_remember_pwd->isChecked()) {
        WriteConfigInt(ConfigKey::EnableRememberPwd, 1);
        loginstep::writeRememberedPassword(password, address);
    } else {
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
    if (m_form->checkBox_autologin->isChecked())
        m_form->checkBox_remember_pwd->setChecked(true);
}

void LoginDownDlg::onEnableRememberPwd()
{
    if (m_form->checkBox_autologin->isChecked())
        m_form->checkBox_autologin->setChecked(false);
}

void LoginDownDlg::keyPressEvent(QKeyEvent *event)
{
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter)
        return; // Escape included: nothing closes the dialog but its close button
    Ui_LoginDownDlg &ui = *m_form;
    if (ui.btnlogin->hasFocus())
        ui.btnlogin->click();
    if (ui.btnClose->hasFocus())
        ui.btnClose->click();
    if (ui.checkBox_autologin->hasFocus())
        ui.checkBox_autologin->click();
}

bool LoginDownDlg::eventFilter(QObject *watched, QEvent *event)
{
    if (watched->objectName() != QLatin1String("btnlogin"))
        return FrameLessDialog::eventFilter(watched, event);
    QWidget *button = m_form->btnlogin;
    const QRect onScreen(button->mapToGlobal(QPoint(0, 0)), button->size());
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
            if (!m_loginPressed)
                m_cursor.set(Qt::PointingHandCursor);
            break;
        }
    }
    return FrameLessDialog::eventFilter(watched, event);
}

void LoginDownDlg::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    QPainter painter(this);
    // Qt 5.15 ignores the high-quality flag; plain antialiasing is what it gives.
    painter.setRenderHints(QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform | QPainter::Antialiasing);
    const QPixmap background(QStringLiteral(":/window/images/window/bg-login.png"));
    if (background.isNull())
        return;
    painter.drawPixmap(rect(), background.scaled(size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}
