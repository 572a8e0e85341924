/*
 * Builds the login dialog's widgets at absolute coordinates, without a layout, inside a fixed area
 * of 682 × 302. setupUi makes each widget a child of the dialog, which then owns it, and keeps the
 * pointers in the form's public members. The small helpers give the two input boxes and the two
 * check boxes their common look. The texts come last, through retranslateUi, which can run again
 * later on the same widgets.
 */
#include "Ui_LoginDownDlg.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// The width and height named here have no effect on the dialog.
const char kDialogStyle[] =
    "#LoginDownDlg{\nwidth:754px;\nheight:356px;\n}\n"
    "QWidget{\nfont: 12px \"Microsoft YaHei\";\ncolor: rgb(73, 73, 73);\n}\n"
    "QCheckBox::indicator:unchecked{\nimage: url(:/window/images/window/uncheckedBox.png);\n}\n"
    "QCheckBox::indicator:enabled:checked{\nimage: url(:/window/images/window/checkedBox.png);\n}\n";

const char kTipStyle[] = "color: rgb(255, 0, 0);";

// In the hover and pressed rules the gradient follows background-color and replaces it, so a
// state's look is changed through its gradient.
const char kLoginStyle[] =
    "QPushButton{\nborder:none;\ncolor: rgb(255, 255, 255);\nborder-radius:10px;\n"
    "background:qlineargradient(spread:pad,x1:0,y1:0,x2:0,y2:1,"
    "stop:0 rgba(33,150,243,1),stop:1 rgba(21,98,203,1));\n}\n"
    "QPushButton:hover{\nbackground-color: rgb(53, 76, 138);\n"
    "background:qlineargradient(spread:pad,x1:0,y1:0,x2:0,y2:1,"
    "stop:0 rgba(33,150,243,1),stop:1 rgba(21,98,203,1));\n}\n"
    "QPushButton:pressed{\nbackground-color: rgb(34, 42, 63);\n"
    "background:qlineargradient(spread:pad,x1:0,y1:0,x2:0,y2:1,"
    "stop:0 rgba(33,150,233,1),stop:1 rgba(21,98,193,1));\n}\n";

const char kCloseStyle[] =
    "QPushButton{\nborder:none;\n}\n"
    "QPushButton:hover{\nbackground-color: rgb(255, 0, 0);\n}\n"
    "QPushButton:pressed{\nbackground-color: rgb(255, 0, 127);\n}\n";

// Input-method hints 0x47: hidden text, sensitive data, no auto upper case, no predictive text.
constexpr Qt::InputMethodHints kPasswordHints =
    Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText;
// The four flags are 0x1, 0x2, 0x4 and 0x40; a changed set stops the build here.
static_assert(int(kPasswordHints) == 0x47, "password box hints");

// Equal minimum and maximum sizes pin the widget; x and y are relative to its parent.
void setFixedGeometry(QWidget *widget, int x, int y, int width, int height)
{
    widget->setGeometry(x, y, width, height);
    widget->setMinimumSize(width, height);
    widget->setMaximumSize(width, height);
}

// Both boxes share the column at x 430 and differ only in name and y.
QLineEdit *lineEdit(QDialog *dialog, const char *name, int y)
{
    auto *edit = new QLineEdit(dialog);
    edit->setObjectName(QLatin1String(name));
    setFixedGeometry(edit, 430, y, 150, 22);
    QFont font(QStringLiteral("Microsoft YaHei"));
    font.setWeight(QFont::Normal);
    edit->setFont(font);
    // QLineEdit also cuts text set by code at this limit, not just typed text.
    edit->setMaxLength(20);
    edit->setFrame(false);
    return edit;
}

// Both boxes sit at y 200: the one at x 400 ends at 471, clear of the one at 520.
QCheckBox *checkBox(QDialog *dialog, const char *name, int x)
{
    auto *box = new QCheckBox(dialog);
    box->setObjectName(QLatin1String(name));
    box->setGeometry(x, 200, 71, 16);
    box->setChecked(false);
    return box;
}

} // namespace

void Ui_LoginDownDlg::setupUi(QDialog *dialog)
{
    // A name the caller has set stays; the #LoginDownDlg rule matches only the default one.
    if (dialog->objectName().isEmpty())
        dialog->setObjectName(QStringLiteral("LoginDownDlg"));
    dialog->resize(682, 302);
    dialog->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    dialog->setMinimumSize(682, 302);
    dialog->setMaximumSize(682, 302);
    dialog->setStyleSheet(QString::fromUtf8(kDialogStyle));

    // Qt's default tab order follows creation, so moving these blocks changes it: auto login,
    // address, password, login button, remember password, close button.
    checkBox_autologin = checkBox(dialog, "checkBox_autologin", 520);

    label_tip = new QLabel(dialog);
    label_tip->setObjectName(QStringLiteral("label_tip"));
    label_tip->setGeometry(360, 220, 281, 31);
    label_tip->setStyleSheet(QString::fromUtf8(kTipStyle));
    label_tip->setAlignment(Qt::AlignCenter);
    // Only the dialog's own texts go here; never interpret markup in them.
    label_tip->setTextFormat(Qt::PlainText);

    lineEdit_addr = lineEdit(dialog, "lineEdit_addr", 120);
    lineEdit_addr->setEchoMode(QLineEdit::Normal);

    lineEdit_password = lineEdit(dialog, "lineEdit_password", 160);
    lineEdit_password->setInputMethodHints(kPasswordHints);
    lineEdit_password->setEchoMode(QLineEdit::Password);

    btnlogin = new QPushButton(dialog);
    btnlogin->setObjectName(QStringLiteral("btnlogin"));
    setFixedGeometry(btnlogin, 400, 250, 150, 24);
    // Push buttons in a dialog are auto-default from the start; with this off, Qt does not pick
    // this one as the button that Enter presses.
    btnlogin->setAutoDefault(false);
    btnlogin->setStyleSheet(QString::fromUtf8(kLoginStyle));

    checkBox_remember_pwd = checkBox(dialog, "checkBox_remember_pwd", 400);

    btnClose = new QPushButton(dialog);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    setFixedGeometry(btnClose, 610, 20, 12, 12);
    btnClose->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    btnClose->setFlat(true);
    QIcon closeIcon;
    closeIcon.addFile(QStringLiteral(":/window/images/window/closeBtn-login.png"), QSize(), QIcon::Normal,
                      QIcon::Off);
    btnClose->setIcon(closeIcon);
    btnClose->setStyleSheet(QString::fromUtf8(kCloseStyle));

    // Runs after all widgets exist, because it writes through their pointers, which are null
    // before.
    retranslateUi(dialog);
}

// Leaves the tip and both input boxes alone, so calling it again keeps what they show. Without a
// matching translation the source text appears.
void Ui_LoginDownDlg::retranslateUi(QDialog *dialog)
{
    dialog->setWindowTitle(QCoreApplication::translate("LoginDownDlg", "柏岭助手"));
    checkBox_autologin->setText(QCoreApplication::translate("LoginDownDlg", "自动登录"));
    btnlogin->setText(QCoreApplication::translate("LoginDownDlg", "登录"));
    checkBox_remember_pwd->setText(QCoreApplication::translate("LoginDownDlg", "记住密码"));
    btnClose->setText(QString());
}
