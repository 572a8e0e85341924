/*
 * Builds the main window's widget tree from the outside in: the central widget, a top area with
 * the title bar above the tool bar, and a stacked widget below that starts without pages. setupUi
 * drives the order; the two bar helpers need topWidget and leave titleWidget and toolWidget for
 * setupUi to put into the layout. Each widget hangs on a parent, so the window owns the whole
 * tree. Texts and the connections by name follow once every widget exists.
 */
#include "Ui_MainWindow.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMainWindow>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// As a maximum width it sets no limit, so that only the height is capped.
constexpr int kMax = 16777215; // QWIDGETSIZE_MAX

// The rules with # select by object name: renaming a widget in the code below drops its rule
// without any error.
const char kCentralStyle[] =
    "#centralWidget{\nborder-style:solid;\nborder-width:0px;\nborder-color: rgb(35, 38,46);\n}";
const char kTopStyle[] =
    "#topWidget{\nwidth:1100px;\nheight:120px;\n\nbackground: qlineargradient(x1:0, y1:0, x2:1, y2:0,"
    "stop:0 rgba(27,151,243,1), stop:1 rgba(13,98,204,1));\n}\n\n";
const char kTitleStyle[] = "QToolButton{\ncolor :#fff;\n}\n\n";
const char kCloseStyle[] =
    "#title_closeBtn{\nborder:none; \n}\n#title_closeBtn:hover{\nbackground-color: rgb(255, 0, 0);\n}\n"
    "#title_closeBtn:pressed{\nbackground-color: rgb(255, 0, 127);\n}\n\t";
const char kToolStyle[] =
    "#toolWidget{\nbackground:none;\nborder:none;\n}\n#toolWidget QToolButton{\nborder:none;\n"
    "background:none;\ncolor:#a9a9a9;\n\n}\n";
// A widget's own style sheet wins over an ancestor's, so the buttons show white text although
// kToolStyle gives #a9a9a9.
const char kToolButtonStyle[] = "border:none;\nbackground:none;\ncolor: rgb(255, 255, 255);";
// Sets the colour alone; the missing border and background still come from the #toolWidget
// QToolButton rule in kToolStyle.
const char kAdvertiseButtonStyle[] = "color: rgb(255, 255, 255);";

// The 30 pixel minimum height equals that of the title bar; the button gets its place from the
// bar's layout.
QToolButton *titleButton(QWidget *parent, const char *name, const char *style, const char *icon)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setMinimumSize(36, 30);
    button->setStyleSheet(QString::fromUtf8(style));
    button->setIcon(QIcon(QString::fromUtf8(icon)));
    return button;
}

// The container has no layout inside, so it offers no size hint and the minimum of 120 decides its
// width; minimum and maximum together hold the height at 90.
QWidget *toolContainer(QWidget *parent, const char *name)
{
    auto *container = new QWidget(parent);
    container->setObjectName(QLatin1String(name));
    container->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    container->setMinimumSize(120, 90);
    container->setMaximumSize(kMax, 90);
    return container;
}

// Placed by hand in its container: 10 pixels stay free at the top, and 10 + 80 = 90 reaches the
// lower edge. No layout manages the button, so it keeps this geometry.
QToolButton *toolButton(QWidget *container, const char *name, const char *style, const char *icon,
                        bool maxHeight80)
{
    auto *button = new QToolButton(container);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(0, 10, 120, 80);
    button->setMinimumSize(120, 80);
    if (maxHeight80)
        button->setMaximumSize(kMax, 80);
    button->setStyleSheet(QString::fromUtf8(style));
    button->setIcon(QIcon(QString::fromUtf8(icon)));
    button->setIconSize(QSize(50, 50));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    return button;
}

} // namespace

void Ui_MainWindow::setupUi(QMainWindow *window)
{
    // A name given by the caller beforehand stays.
    if (window->objectName().isEmpty())
        window->setObjectName(QStringLiteral("MainWindow"));
    // The same size is set as start, minimum and maximum, so the user cannot resize the window.
    window->resize(1100, 700);
    window->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    window->setMinimumSize(1100, 700);
    window->setMaximumSize(1100, 700);
    window->setStyleSheet(QString());

    centralWidget = new QWidget(window);
    centralWidget->setObjectName(QStringLiteral("centralWidget"));
    centralWidget->setMinimumSize(1100, 700);
    centralWidget->setStyleSheet(QString::fromUtf8(kCentralStyle));
    verticalLayout_2 = new QVBoxLayout(centralWidget);
    verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
    // Without spacing and margins the top area and the pages touch each other and the window's
    // edge.
    verticalLayout_2->setSpacing(0);
    verticalLayout_2->setContentsMargins(0, 0, 0, 0);

    topWidget = new QWidget(centralWidget);
    topWidget->setObjectName(QStringLiteral("topWidget"));
    topWidget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The height of 120 is the title bar's 30 plus the tool bar's 90; change the three together.
    topWidget->setMinimumSize(1098, 120);
    topWidget->setMaximumSize(kMax, 120);
    topWidget->setStyleSheet(QString::fromUtf8(kTopStyle));
    verticalLayout = new QVBoxLayout(topWidget);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(0);
    verticalLayout->setContentsMargins(0, 0, 0, 0);

    // Creates titleWidget, which is null until then, so it must run before the addWidget below;
    // the same holds for setupToolBar and toolWidget. The order of the two addWidget calls puts
    // the title bar on top.
    setupTitleBar();
    verticalLayout->addWidget(titleWidget);
    setupToolBar();
    verticalLayout->addWidget(toolWidget);
    verticalLayout_2->addWidget(topWidget);

    // Expands in both directions and so takes the height that the fixed top area leaves.
    userWidget = new QStackedWidget(centralWidget);
    userWidget->setObjectName(QStringLiteral("userWidget"));
    userWidget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    userWidget->setMinimumSize(1098, 588);
    userWidget->setStyleSheet(QString());
    verticalLayout_2->addWidget(userWidget);

    window->setCentralWidget(centralWidget);
    retranslateUi(window);
    // Connects only slots named on_<object>_<signal> and looks the senders up among the existing
    // children, hence its place at the end. Slots such as MainWindow's onTitle_closeBtnClicked do
    // not have that form and need an explicit connect.
    QMetaObject::connectSlotsByName(window);
}

// Fills the bar from left to right in the order of the addWidget calls: the logo label, then the
// list, minimise, maximise and close buttons.
void Ui_MainWindow::setupTitleBar()
{
    titleWidget = new QWidget(topWidget);
    titleWidget->setObjectName(QStringLiteral("titleWidget"));
    titleWidget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    titleWidget->setMinimumSize(1100, 30);
    titleWidget->setStyleSheet(QString::fromUtf8(kTitleStyle));
    horizontalLayout = new QHBoxLayout(titleWidget);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(0);
    horizontalLayout->setContentsMargins(5, 0, 0, 0);

    titleIcon = new QLabel(titleWidget);
    titleIcon->setObjectName(QStringLiteral("titleIcon"));
    // Expanding lets the label take the spare width, which pushes the buttons to the right end.
    // With buttons 36 wide it gets 1100 - 5 - 4 × 36 = 951 pixels, so it reaches far beyond the
    // logo.
    titleIcon->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    titleIcon->setMinimumSize(150, 30);
    titleIcon->setPixmap(QPixmap(QStringLiteral(":/title/images/title/logo.png")));
    titleIcon->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalLayout->addWidget(titleIcon);

    title_listBtn = titleButton(titleWidget, "title_listBtn", "border:none;\n", ":/title/images/title/listBtn.png");
    horizontalLayout->addWidget(title_listBtn);
    title_minBtn = titleButton(titleWidget, "title_minBtn", "border:none;", ":/title/images/title/min.png");
    horizontalLayout->addWidget(title_minBtn);
    title_maxBtn = titleButton(titleWidget, "title_maxBtn", "border:none;", ":/title/images/title/max.png");
    horizontalLayout->addWidget(title_maxBtn);
    title_closeBtn = titleButton(titleWidget, "title_closeBtn", kCloseStyle, ":/title/images/title/close.png");
    horizontalLayout->addWidget(title_closeBtn);
}

void Ui_MainWindow::setupToolBar()
{
    toolWidget = new QWidget(topWidget);
    toolWidget->setObjectName(QStringLiteral("toolWidget"));
    toolWidget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    toolWidget->setMinimumSize(1100, 90);
    toolWidget->setMaximumSize(kMax, 90);
    // Set on the bar, the font passes down to the buttons, whose style sheets name none.
    QFont font;
    font.setFamily(QStringLiteral("Microsoft YaHei"));
    font.setBold(false);
    font.setItalic(false);
    font.setWeight(QFont::Normal);
    toolWidget->setFont(font);
    toolWidget->setStyleSheet(QString::fromUtf8(kToolStyle));
    horizontalLayout_2 = new QHBoxLayout(toolWidget);
    horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    horizontalLayout_2->setSpacing(0);
    horizontalLayout_2->setContentsMargins(0, 0, 0, 0);

    tool_srcdownWidget = toolContainer(toolWidget, "tool_srcdownWidget");
    tool_srcdownBtn = toolButton(tool_srcdownWidget, "tool_srcdownBtn", kToolButtonStyle,
                                 ":/toolBar/images/toolBar/gamedown.png", false);
    horizontalLayout_2->addWidget(tool_srcdownWidget);

    tool_bigaiWidget = toolContainer(toolWidget, "tool_bigaiWidget");
    tool_bigaiBtn = toolButton(tool_bigaiWidget, "tool_bigaiBtn", kToolButtonStyle,
                               ":/toolBar/images/toolBar/AIData.png", false);
    horizontalLayout_2->addWidget(tool_bigaiWidget);

    // This button uses the shorter style sheet and, like the next one, a height cap of 80.
    tool_advertiseWidget = toolContainer(toolWidget, "tool_advertiseWidget");
    tool_advertiseBtn = toolButton(tool_advertiseWidget, "tool_advertiseBtn", kAdvertiseButtonStyle,
                                   ":/toolBar/images/toolBar/adradar.png", true);
    horizontalLayout_2->addWidget(tool_advertiseWidget);

    tool_pcmonitorWidget = toolContainer(toolWidget, "tool_pcmonitorWidget");
    tool_pcmonitorBtn = toolButton(tool_pcmonitorWidget, "tool_pcmonitorBtn", kToolButtonStyle,
                                   ":/toolBar/images/toolBar/pcwatch.png", true);
    horizontalLayout_2->addWidget(tool_pcmonitorWidget);

    tool_sysWidget = toolContainer(toolWidget, "tool_sysWidget");
    horizontalLayout_2->addWidget(tool_sysWidget);

    // Takes the width that is left and so keeps the containers together at the left: 1100 - 5 ×
    // 120 = 500 pixels. Its minimum width of 0 lets it give way when a container grows.
    tool_spaceWidget = new QWidget(toolWidget);
    tool_spaceWidget->setObjectName(QStringLiteral("tool_spaceWidget"));
    tool_spaceWidget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    tool_spaceWidget->setMinimumSize(0, 80);
    horizontalLayout_2->addWidget(tool_spaceWidget);
}

// Texts without a matching translation appear as written here.
void Ui_MainWindow::retranslateUi(QMainWindow *window)
{
    // Each call sets this title again, so a window with a title of its own must set it afterwards.
    window->setWindowTitle(QCoreApplication::translate("MainWindow", "MainWindow"));
    title_listBtn->setToolTip(QCoreApplication::translate("MainWindow", "更多操作"));
    tool_srcdownBtn->setText(QCoreApplication::translate("MainWindow", "游戏下载"));
    tool_bigaiBtn->setText(QCoreApplication::translate("MainWindow", "智慧数据"));
    tool_advertiseBtn->setText(QCoreApplication::translate("MainWindow", "广告雷达"));
    tool_pcmonitorBtn->setText(QCoreApplication::translate("MainWindow", "疑似故障"));
}
