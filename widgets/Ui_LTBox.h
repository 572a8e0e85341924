#pragma once

class LTBox;
class QCheckBox;
class QHBoxLayout;
class QLabel;
class QSpacerItem;
class QToolButton;
class QVBoxLayout;
class QWidget;

// The form of LTBox, built in code. Subclasses reach the body, the foot and
// the buttons through it.
class Ui_LTBox
{
public:
    QVBoxLayout *verticalLayout = nullptr;
    QWidget *boxwidget = nullptr;
    QVBoxLayout *verticalLayout_2 = nullptr;
    QWidget *top = nullptr;
    QHBoxLayout *horizontalLayout = nullptr;
    QLabel *icon = nullptr;
    QLabel *title = nullptr;
    QToolButton *minBtn = nullptr;
    QToolButton *maxBtn = nullptr;
    QToolButton *closeBtn = nullptr;
    QWidget *body = nullptr; // no layout: the subclass gives it one
    QWidget *foot = nullptr;
    QHBoxLayout *horizontalLayout_2 = nullptr;
    QCheckBox *updateCkBox = nullptr;
    QSpacerItem *horizontalSpacer = nullptr;
    QToolButton *otherBtn = nullptr;
    QToolButton *YesBtn = nullptr;
    QToolButton *NoBtn = nullptr;

    void setupUi(LTBox *box);
    void retranslateUi(LTBox *box);
};
