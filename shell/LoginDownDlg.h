#pragma once

#include "widgets/FrameLessDialog.h"

#include <memory>

class QRegularExpressionValidator;
class Ui_LoginDownDlg;

// The login dialog: the console server's address and the assistant's
// password, "记住密码" and "自动登录", and a red tip line for every message.
// Accepted (1) after a successful login, rejected (0) when closed.
class LoginDownDlg : public FrameLessDialog
{
    Q_OBJECT
public:
    explicit LoginDownDlg(QWidget *parent = nullptr);
    ~LoginDownDlg() override;

    // Whether the address box holds four dot-separated decimal parts of at most 255.
    bool isAddressValid() const;
    // Puts the text into the tip line and shows it.
    void showTip(const QString &text);

    Ui_LoginDownDlg *form() const { return m_form.get(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private slots:
    void onLoginDown();
    void onEnableAutoLogin();
    void onEnableRememberPwd();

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

    void init();
    void storeSettingsAfterLogin(const QString &address, const QString &password);

    std::unique_ptr<Ui_LoginDownDlg> m_form;
    QRegularExpressionValidator *m_addressValidator = nullptr; // child of the dialog
    CursorOverride m_cursor;
    bool m_loginPressed = false;
};
