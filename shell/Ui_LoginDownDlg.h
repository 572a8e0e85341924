#pragma once

class QCheckBox;
class QDialog;
class QLabel;
class QLineEdit;
class QPushButton;

// The login dialog's form: address and password boxes, the two check boxes,
// the red tip line, the login button and the close button, placed by hand
// over the dialog's background picture.
class Ui_LoginDownDlg
{
public:
    QCheckBox *checkBox_autologin = nullptr;
    QLabel *label_tip = nullptr;
    QLineEdit *lineEdit_addr = nullptr;
    QLineEdit *lineEdit_password = nullptr;
    QPushButton *btnlogin = nullptr;
    QCheckBox *checkBox_remember_pwd = nullptr;
    QPushButton *btnClose = nullptr;

    void setupUi(QDialog *dialog);
    void retranslateUi(QDialog *dialog);
};
