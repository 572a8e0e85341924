/*
 * Assembles a dialog frame from three stacked parts: a title bar, an empty body and a foot with
 * the buttons. setupUi builds the tree from the outside in, sets the texts through retranslateUi,
 * then connects the title and answer buttons to the LTBox's slots. Looks come from one sheet on
 * the box, selected by object name, with closer sheets on single widgets overriding it. Qt's
 * parent ownership frees the widgets with the box.
 */
#include "Ui_LTBox.h"

#include "LTBox.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeySequence>
#include <QLabel>
#include <QPixmap>
#include <QSpacerItem>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The # selectors match object names, so a widget renamed in setupUi loses its rules here without
// any error.
const char kBoxStyle[] =
    "#top{border:none;background-color:#343844;}\n"
    "#title{color:rgb(255, 255, 255);font-size:14px;}\n"
    "#closeBtn{border:none;}\n"
    "#closeBtn:hover{background-color:rgb(221,34,41);}\n"
    "#maxBtn{border:none;}\n"
    "#maxBtn:hover{background-color:rgb(35,38,46);}\n"
    "#minBtn{border:none;}\n"
    "#minBtn:hover{background-color:rgb(35,38,46);}\n"
    "#boxwidget{border:1px solid rgb(1, 18, 41);background-color:rgb(255, 255, 255);}\n"
    "#otherBtn{color:rgb(20, 167, 244);background:none;border:none;}\n"
    "#otherBtn:hover{color:rgb(24, 159, 217);}\n"
    "#YesBtn{background-color:rgb(82,93,124);color:rgb(255, 255, 255);border:none;}\n"
    "#YesBtn:hover{background-color:rgb(53, 76, 138);}\n"
    "#YesBtn:pressed{background-color:rgb(34, 42, 63);}\n"
    "#YesBtn:disabled{background-color:#b8b8b8;}\n"
    "#NoBtn{background-color:rgb(225,225,225);border:1px solid rgb(173,173,173);}\n"
    "#NoBtn:hover{background-color:rgb(229, 241, 251);border:1px solid rgb(0,120,215);}\n"
    "#NoBtn:pressed{background-color:rgb(229, 241, 251);}\n"
    "#NoBtn:disabled{background-color:#b8b8b8;}\n"
    "QStackedWidget{border:none;}";

// The QWidget selector also covers the children of the bar; they set their own transparent
// background so that the gradient is not painted afresh in each of them.
const char kTopStyle[] =
    "QWidget{ background: qlineargradient(x1 : 0, y1 : 0, x2 : 1, y2 : 1, "
    "stop : 0 rgba(33, 150, 243, 1), stop : 1 rgba(21, 98, 203, 1));}";

// Set on the button itself, this outranks the box's #closeBtn rules: hovering shows rgb(255, 0,
// 0), not rgb(221,34,41).
const char kCloseStyle[] =
    "QToolButton{background:transparent;border:none;}\n"
    "QToolButton:hover{background-color:rgb(255, 0, 0);}\n"
    "QToolButton:pressed{background-color:rgb(255, 0, 127);}";

void setFixed(QWidget *widget, int width, int height)
{
    // Equal minimum and maximum leave a layout no room to stretch or shrink the widget.
    widget->setMinimumSize(width, height);
    widget->setMaximumSize(width, height);
}

QToolButton *titleButton(QWidget *parent, const char *name, const char *iconPath)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    // Only an upper limit; inside the 27-pixel bar the button gets less than 30 in height.
    button->setMaximumSize(30, 30);
    button->setIcon(QIcon(QLatin1String(iconPath)));
    return button;
}

} // namespace

// Meant to run once per box: the box would keep its first layout, and a second call would only add
// another set of child widgets.
void Ui_LTBox::setupUi(LTBox *box)
{
    if (box->objectName().isEmpty())
        box->setObjectName(QStringLiteral("LTBox"));
    // Blocks input to the application's other windows while the box is shown. It has to be set
    // before showing, as a change on a visible window has no effect until it is hidden and shown
    // again.
    box->setWindowModality(Qt::ApplicationModal);
    box->resize(650, 380);
    box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    box->setMinimumSize(650, 380);
    box->setStyleSheet(QString::fromUtf8(kBoxStyle));

    verticalLayout = new QVBoxLayout(box);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(0);
    verticalLayout->setContentsMargins(0, 0, 0, 0);
    boxwidget = new QWidget(box);
    boxwidget->setObjectName(QStringLiteral("boxwidget"));
    boxwidget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    boxwidget->setStyleSheet(QString());
    verticalLayout->addWidget(boxwidget);

    verticalLayout_2 = new QVBoxLayout(boxwidget);
    verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
    verticalLayout_2->setSpacing(0);
    // The one-pixel margin keeps the children off boxwidget's border, which they would otherwise
    // cover.
    verticalLayout_2->setContentsMargins(1, 1, 1, 1);

    top = new QWidget(boxwidget);
    top->setObjectName(QStringLiteral("top"));
    top->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    top->setMinimumHeight(27);
    top->setMaximumHeight(27);
    top->setStyleSheet(QString::fromUtf8(kTopStyle));
    horizontalLayout = new QHBoxLayout(top);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(0);
    horizontalLayout->setContentsMargins(3, 0, 0, 0);
    icon = new QLabel(top);
    icon->setObjectName(QStringLiteral("icon"));
    icon->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    icon->setMinimumSize(35, 0);
    icon->setMaximumSize(35, 30);
    icon->setStyleSheet(QStringLiteral("background:transparent"));
    icon->setPixmap(QPixmap(QStringLiteral(":/window/images/window/icon0.png")));
    // The pixmap is stretched to the label's size, whatever its own proportions.
    icon->setScaledContents(true);
    icon->setAlignment(Qt::AlignCenter);
    horizontalLayout->addWidget(icon);
    title = new QLabel(top);
    title->setObjectName(QStringLiteral("title"));
    title->setStyleSheet(QStringLiteral("background:transparent"));
    // A title containing markup is shown literally.
    title->setTextFormat(Qt::PlainText);
    horizontalLayout->addWidget(title);
    minBtn = titleButton(top, "minBtn", ":/title/images/title/min.png");
    minBtn->setStyleSheet(QStringLiteral("background:transparent"));
    horizontalLayout->addWidget(minBtn);
    maxBtn = titleButton(top, "maxBtn", ":/title/images/title/max.png");
    maxBtn->setStyleSheet(QStringLiteral("background:transparent"));
    horizontalLayout->addWidget(maxBtn);
    closeBtn = titleButton(top, "closeBtn", ":/title/images/title/close.png");
    closeBtn->setStyleSheet(QString::fromUtf8(kCloseStyle));
    horizontalLayout->addWidget(closeBtn);
    verticalLayout_2->addWidget(top);

    // Receives no layout or children here. Top and foot have fixed heights, so the body takes all
    // the rest: at a box height of 380 that is 380 - 2 - 27 - 45 = 306 pixels.
    body = new QWidget(boxwidget);
    body->setObjectName(QStringLiteral("body"));
    body->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    body->setStyleSheet(QString());
    verticalLayout_2->addWidget(body);

    foot = new QWidget(boxwidget);
    foot->setObjectName(QStringLiteral("foot"));
    foot->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    foot->setMinimumHeight(45);
    foot->setMaximumHeight(45);
    foot->setStyleSheet(QString());
    horizontalLayout_2 = new QHBoxLayout(foot);
    horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    horizontalLayout_2->setSpacing(6);
    horizontalLayout_2->setContentsMargins(11, 11, 11, 11);
    updateCkBox = new QCheckBox(foot);
    updateCkBox->setObjectName(QStringLiteral("updateCkBox"));
    updateCkBox->setStyleSheet(QStringLiteral("color:rgb(0,190,0)"));
    horizontalLayout_2->addWidget(updateCkBox);
    // The expanding spacer takes the spare width, which keeps the check box at the left and the
    // three buttons at the right.
    horizontalSpacer = new QSpacerItem(417, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    horizontalLayout_2->addItem(horizontalSpacer);
    otherBtn = new QToolButton(foot);
    otherBtn->setObjectName(QStringLiteral("otherBtn"));
    setFixed(otherBtn, 120, 26);
    otherBtn->setStyleSheet(QString());
    horizontalLayout_2->addWidget(otherBtn);
    YesBtn = new QToolButton(foot);
    YesBtn->setObjectName(QStringLiteral("YesBtn"));
    setFixed(YesBtn, 80, 26);
    YesBtn->setStyleSheet(QString());
    horizontalLayout_2->addWidget(YesBtn);
    NoBtn = new QToolButton(foot);
    NoBtn->setObjectName(QStringLiteral("NoBtn"));
    setFixed(NoBtn, 80, 26);
    NoBtn->setStyleSheet(QString());
    horizontalLayout_2->addWidget(NoBtn);
    verticalLayout_2->addWidget(foot);

    // Runs once all the widgets exist, since it sets texts through their pointers.
    retranslateUi(box);

    // The last three are virtual: a subclass's override runs.
    QObject::connect(minBtn, &QToolButton::clicked, box, &LTBox::onTitle_minBtnClicked);
    QObject::connect(maxBtn, &QToolButton::clicked, box, &LTBox::onTitle_maxBtnClicked);
    QObject::connect(closeBtn, &QToolButton::clicked, box, &LTBox::onTitle_closeBtnClicked);
    QObject::connect(YesBtn, &QToolButton::clicked, box, &LTBox::onYesBtnClicked);
    QObject::connect(NoBtn, &QToolButton::clicked, box, &LTBox::onNoBtnClicked);
    // Picks up slots named on_<object name>_<signal>, such as on_otherBtn_clicked. The slots
    // connected above do not follow that pattern, so they need their explicit connections, while
    // otherBtn and updateCkBox get none in this method.
    QMetaObject::connectSlotsByName(box);
}

void Ui_LTBox::retranslateUi(LTBox *box)
{
    box->setWindowTitle(QCoreApplication::translate("LTBox", "LTBox"));
    icon->setText(QString());
    // Each call puts this text back, so a title set by the caller has to be set again after a
    // retranslation.
    title->setText(QCoreApplication::translate("LTBox", "title"));
    // A tool button shows only its icon by default; the dots appear if the icon cannot be loaded.
    minBtn->setText(QStringLiteral("..."));
    maxBtn->setText(QStringLiteral("..."));
    closeBtn->setText(QStringLiteral("..."));
    updateCkBox->setText(QCoreApplication::translate("LTBox", "本次不更新，以后有更新时自动更新"));
    otherBtn->setText(QCoreApplication::translate("LTBox", "切换为高级模式"));
    YesBtn->setText(QCoreApplication::translate("LTBox", "确定"));
    // Must follow setText, which replaces the button's shortcut with the mnemonic in the new text,
    // or with nothing. A translation of "Return" must still be a key name QKeySequence can parse.
    YesBtn->setShortcut(QKeySequence(QCoreApplication::translate("LTBox", "Return")));
    NoBtn->setText(QCoreApplication::translate("LTBox", "取消"));
}
