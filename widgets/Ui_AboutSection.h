#pragma once

class QLabel;
class QVBoxLayout;
class QWidget;

// The form of AboutSection, built in code: a banner, product information and
// version information.
class Ui_AboutSection
{
public:
    QVBoxLayout *verticalLayout = nullptr;
    QWidget *widget = nullptr;
    QWidget *widget1 = nullptr;
    QVBoxLayout *verticalLayout_3 = nullptr;
    QLabel *label = nullptr;
    QWidget *widget1_1 = nullptr;
    QVBoxLayout *verticalLayout_2 = nullptr;
    QLabel *label_2 = nullptr;
    QLabel *label_3 = nullptr;
    QLabel *label_4 = nullptr;
    QWidget *widget2 = nullptr;
    QVBoxLayout *verticalLayout_4 = nullptr;
    QLabel *label_5 = nullptr;
    QWidget *widget2_1 = nullptr; // no layout: its labels have fixed places
    QLabel *blassistantver = nullptr;
    QLabel *blassistant = nullptr;

    void setupUi(QWidget *section);
    void retranslateUi(QWidget *section);
};
