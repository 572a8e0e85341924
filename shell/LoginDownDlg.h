#pragma once

#include "widgets/FrameLessDialog.h"

#include <memory>

class LoginAttempt;
class QRegularExpressionValidator;

namespace Ui {
class LoginDownDlg;
}

// The login dialog: the console server's address and the assistant's
// password, "记住密码" and "自动登录", and a red tip line for every message.
// Accepted (1) after a successful login, rejected (0) when closed.
class LoginDownDlg : public FrameLessDialog
{
    Q_OBJECT
public:
    explicit LoginDownDlg(QWidget *parent = nullptr);
    ~LoginDownDlg() override;

    // Whether the address box holds four dot-separated decimal parts of at most
    // 255 without leading zeros (the one address rule, platform::parseIPv4).
    bool isAddressValid() const;
    // Puts the text into the tip line and shows it.
    void showTip(const QString &text);

    // The automatic login: shows the dialog at once and runs the login with the
    // stored password behind it, the login button off and a wait cursor over
    // it, until the attempt ends; LoginToServer's result. Nothing is written.
    int runAutoLogin(const QString &password);
    // The operator closed the dialog while the automatic login ran.
    bool closedDuringAutoLogin() const { return m_closedDuringAutoLogin; }
    // A login attempt runs (off the GUI thread).
    bool isLoginRunning() const;

    Ui::LoginDownDlg *form() const { return m_form.get(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private slots:
    void onLoginDown();
    void onEnableAutoLogin();
    void onEnableRememberPwd();
    void onAttemptFinished(int result);
    void offerStoredPassword(const QString &address);

private:
    // The cursor that the login button's filter puts over the application;
    // whatever it set is taken back when the dialog goes, so it never reaches
    // the main window.
    class CursorOverride
    {
    public:
        CursorOverride() = default;
        ~CursorOverride();
        CursorOverride(const CursorOverride &) = delete;
        CursorOverride &operator=(const CursorOverride &) = delete;
        void set(Qt::CursorShape shape);

    private:
        bool m_active = false;
    };

    enum class AttemptKind { None, Manual, Automatic };

    void init();
    void beginAttempt(const QString &password);
    void storeSettingsAfterLogin(const QString &address, const QString &password);

    std::unique_ptr<Ui::LoginDownDlg> m_form;
    QRegularExpressionValidator *m_addressValidator = nullptr; // child of the dialog
    CursorOverride m_cursor;
    bool m_loginPressed = false;
    LoginAttempt *m_attempt; // child of the dialog
    AttemptKind m_attemptKind = AttemptKind::None;
    QString m_attemptAddress;  // as typed when the attempt started
    QString m_attemptPassword; // kept until the attempt ends
    bool m_closedDuringAutoLogin = false;
    bool m_offerStoredPassword = false; // enable_remember_pwd when the dialog was made
    QString m_offeredPassword;          // what the password box got from the stored value
};
