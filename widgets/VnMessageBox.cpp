/*
 * Shows a modal message box and turns the way it was closed into 1 or 0. The public calls differ
 * only in the kind they pass to run, which builds a box, fills it, connects its buttons and then
 * looks for an answer: first in the queue of prepared answers, next from the installed handler,
 * and last from the user through exec. Queue and handler are shared by the whole process, outlive
 * each box and have no lock, so use them from the GUI thread.
 */
#include "VnMessageBox.h"

#include <QCoreApplication>
#include <QFile>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <deque>

namespace {

// Made on first use and returned by reference, so assigning to the result replaces the handler for
// every later box. An empty function means no handler.
VnMessageBox::AnswerHandler &answerHandler()
{
    static VnMessageBox::AnswerHandler handler;
    return handler;
}

// First in, first out: after 1 and 0 are queued, the first box returns 1, the second 0, and a
// third goes on to the handler or the user.
std::deque<int> &nextAnswers()
{
    static std::deque<int> answers;
    return answers;
}

// The # selectors match the object names given in setupUi, so renaming a widget there silently
// drops its rules here. A widget with a sheet of its own overrides these rules where the two
// conflict.
const char kBoxStyle[] =
    "#center_widget{border:1px solid rgb(35, 38,46);}\n"
    "#contentBar{background-color: rgb(233, 235, 235);}\n"
    "QWidget#titleBar{border:none;border-style:solid;border-width:0px;"
    "border-color:rgb(136, 136, 136);background-color:rgb(34,42,62);}\n"
    "QDialog{font:12px \"Microsoft YaHei\";color:rgb(73, 73, 73);"
    "background-color:rgb(245, 245, 245);border-width:0px;border-style:solid;"
    "border-top-width:2px;border-color:rgb(136, 136, 136);}\n"
    "#titleLabel{color:rgb(255, 255, 255);}\n"
    "#okBtn{color:rgb(255, 255, 255);background-color:rgb(82,93,124);}\n"
    "#okBtn:hover{background-color:rgb(53, 76, 138);}\n"
    "#okBtn:pressed{border:none;background-color:rgb(34, 42, 63);}\n"
    "#closeBtn{border:none;background:transparent;image:url(:/images/rh_close.png);}\n"
    "#closeBtn:hover{border:none;image:url(:/images/rh_close_hot.png);"
    "background-color:rgb(255, 0, 0);}\n"
    "#closeBtn:pressed{border:none;image:url(:/images/rh_close_hot.png);"
    "background-color:rgb(255, 0, 127);}\n"
    "#btnBar{background-color:rgb(209, 209, 209);border:none;}";

const char kButtonStyle[] =
    "color: rgb(255, 255, 255);\nborder-radius:10px;\n"
    "background:qlineargradient(spread:pad,x1:0,y1:0,x2:0,y2:1,"
    "stop:0 rgba(33,150,243,1),stop:1 rgba(21,98,203,1));";

// Takes up spare width, so one at each end of a row keeps what stands between them roughly
// centred. The result has no owner until a layout takes it through addItem.
QSpacerItem *spacer(int width)
{
    return new QSpacerItem(width, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
}

void setFixed(QWidget *widget, int width, int height)
{
    widget->setMinimumSize(width, height);
    widget->setMaximumSize(width, height);
}

// Question leaves the switch for the final return, which also serves any value outside the enum.
QString iconPath(VnMessageBox::Kind kind)
{
    switch (kind) {
    case VnMessageBox::Kind::Critical:
        return QStringLiteral(":/images/error_30.png");
    case VnMessageBox::Kind::Information:
        return QStringLiteral(":/images/tip_30.png");
    case VnMessageBox::Kind::Question:
        break;
    }
    return QStringLiteral(":/images/question_30.png");
}

} // namespace

// The buttons are not connected here but in run. A box made directly has the kind Information,
// placeholder text and an empty title.
VnMessageBox::VnMessageBox(QWidget *parent)
    : FrameLessDialog(parent)
{
    setupUi();
    // Missing from the bundle: the box keeps the application's icon.
    const QString iconFile = QStringLiteral(":/vconsole.ico");
    if (QFile::exists(iconFile))
        setWindowIcon(QIcon(iconFile));
}

VnMessageBox::~VnMessageBox() = default;

// Stacks title bar, content and button bar without gaps. Only the content has a free height: in a
// box 155 high it gets 155 - 2 for the margins - 30 - 40 = 83.
void VnMessageBox::setupUi()
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("VnMessageBox"));
    resize(306, 155);
    setMinimumSize(250, 120);
    setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
    setStyleSheet(QString::fromUtf8(kBoxStyle));

    auto *outer = new QHBoxLayout(this);
    outer->setObjectName(QStringLiteral("horizontalLayout_4"));
    outer->setSpacing(0);
    outer->setContentsMargins(0, 0, 0, 0);
    m_centerWidget = new QWidget(this);
    m_centerWidget->setObjectName(QStringLiteral("center_widget"));
    m_centerWidget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    outer->addWidget(m_centerWidget);

    auto *column = new QVBoxLayout(m_centerWidget);
    column->setObjectName(QStringLiteral("verticalLayout"));
    column->setSpacing(0);
    column->setContentsMargins(1, 1, 1, 1);

    m_titleBar = new QWidget(m_centerWidget);
    m_titleBar->setObjectName(QStringLiteral("titleBar"));
    m_titleBar->setMinimumSize(0, 30);
    m_titleBar->setMaximumSize(16777215, 30);
    // Without a selector this gradient also reaches the child widgets, so the logo, the title and
    // the close button each set a transparent background of their own.
    m_titleBar->setStyleSheet(QStringLiteral(
        "background: qlineargradient(x1:0, y1:0, x2:1, y2:0,stop:0 rgba(27,151,243,1), "
        "stop:1 rgba(13,98,204,1));\n\n"));
    auto *titleRow = new QHBoxLayout(m_titleBar);
    titleRow->setObjectName(QStringLiteral("horizontalLayout"));
    titleRow->setSpacing(0);
    titleRow->setContentsMargins(5, 0, 0, 0);
    m_logo = new QLabel(m_titleBar);
    m_logo->setObjectName(QStringLiteral("Logo"));
    setFixed(m_logo, 30, 30);
    m_logo->setStyleSheet(QStringLiteral("background:transparent;"));
    m_logo->setPixmap(QPixmap(QStringLiteral(":/title/images/title/logo.png")));
    titleRow->addWidget(m_logo);
    m_titleLabel = new QLabel(m_titleBar);
    m_titleLabel->setObjectName(QStringLiteral("titleLabel"));
    m_titleLabel->setMinimumWidth(120);
    m_titleLabel->setStyleSheet(QStringLiteral("background:transparent"));
    m_titleLabel->setAlignment(Qt::AlignLeading | Qt::AlignLeft | Qt::AlignVCenter);
    // The default format guesses, and would render a title that looks like HTML as rich text.
    m_titleLabel->setTextFormat(Qt::PlainText);
    titleRow->addWidget(m_titleLabel);
    titleRow->addItem(spacer(74));
    m_closeBtn = new QPushButton(m_titleBar);
    m_closeBtn->setObjectName(QStringLiteral("closeBtn"));
    setFixed(m_closeBtn, 30, 30);
    m_closeBtn->setIcon(QIcon(QStringLiteral(":/title/images/title/close.png")));
    m_closeBtn->setStyleSheet(QStringLiteral(
        "QPushButton{border:none;background:transparent;}\n"
        "QPushButton:hover{background-color:rgb(255, 0, 0);}\n"
        "QPushButton:pressed{background-color:rgb(255, 0, 127);}"));
    titleRow->addWidget(m_closeBtn);
    column->addWidget(m_titleBar);

    m_contentBar = new QWidget(m_centerWidget);
    m_contentBar->setObjectName(QStringLiteral("contentBar"));
    m_contentBar->setStyleSheet(QStringLiteral("background-color: rgb(255, 255, 255);"));
    auto *contentRow = new QHBoxLayout(m_contentBar);
    contentRow->setObjectName(QStringLiteral("horizontalLayout_3"));
    contentRow->addItem(spacer(23));
    m_icon = new QLabel(m_contentBar);
    m_icon->setObjectName(QStringLiteral("icon"));
    m_icon->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFixed(m_icon, 30, 30);
    m_icon->setScaledContents(true);
    contentRow->addWidget(m_icon);
    m_content = new QLabel(m_contentBar);
    m_content->setObjectName(QStringLiteral("content"));
    m_content->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    m_content->setMinimumSize(140, 25);
    // With word wrap on, long text grows downwards at this width instead of widening the box
    // further.
    m_content->setMaximumWidth(400);
    m_content->setStyleSheet(QString());
    m_content->setTextFormat(Qt::PlainText);
    m_content->setWordWrap(true);
    contentRow->addWidget(m_content);
    contentRow->addItem(spacer(22));
    column->addWidget(m_contentBar);

    m_btnBar = new QWidget(m_centerWidget);
    m_btnBar->setObjectName(QStringLiteral("btnBar"));
    m_btnBar->setMinimumHeight(40);
    m_btnBar->setMaximumHeight(40);
    m_btnBar->setStyleSheet(QStringLiteral("background-color: rgb(255, 255, 255);"));
    auto *buttonRow = new QHBoxLayout(m_btnBar);
    buttonRow->setObjectName(QStringLiteral("horizontalLayout_2"));
    buttonRow->setSpacing(30);
    buttonRow->setContentsMargins(0, 0, 0, 0);
    buttonRow->addItem(spacer(6));
    m_okBtn = new QPushButton(m_btnBar);
    m_okBtn->setObjectName(QStringLiteral("okBtn"));
    m_cancelBtn = new QPushButton(m_btnBar);
    m_cancelBtn->setObjectName(QStringLiteral("cancelBtn"));
    // The order here is the order on screen. A hidden button gives up its place, so a lone OK
    // button moves to the middle.
    for (QPushButton *button : {m_okBtn, m_cancelBtn}) {
        button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        setFixed(button, 75, 25);
        button->setStyleSheet(QString::fromUtf8(kButtonStyle));
        buttonRow->addWidget(button);
    }
    buttonRow->addItem(spacer(5));
    column->addWidget(m_btnBar);

    // Writes to the labels and buttons, so it must come after they are made.
    retranslateUi();
    m_okBtn->setDefault(true);
}

// Sets the window title, not the label in the title bar. The content text is only a placeholder
// that run replaces; calling this later would put it back.
void VnMessageBox::retranslateUi()
{
    setWindowTitle(QCoreApplication::translate("VnMessageBox", "柏岭更新"));
    m_content->setText(QCoreApplication::translate("VnMessageBox", "你好"));
    m_okBtn->setText(QCoreApplication::translate("VnMessageBox", "确定"));
    m_cancelBtn->setText(QCoreApplication::translate("VnMessageBox", "取消"));
}

QString VnMessageBox::title() const
{
    return m_titleLabel->text();
}

QString VnMessageBox::text() const
{
    return m_content->text();
}

void VnMessageBox::setAnswerHandlerForTest(AnswerHandler handler)
{
    answerHandler() = std::move(handler);
}

// The value is handed out unchanged, and one that no box takes stays queued for later boxes.
void VnMessageBox::setNextAnswerForTest(int answer)
{
    nextAnswers().push_back(answer);
}

// The box is complete before an answer is looked up, so prepared answers pass through the same
// building code as a real user's.
int VnMessageBox::run(Kind kind, const QString &title, const QString &text, QWidget *parent)
{
    // Lives on the stack and goes when run returns, so a handler must not keep the reference it
    // gets.
    VnMessageBox box(parent);
    box.m_kind = kind;
    if (kind != Kind::Question)
        box.m_cancelBtn->hide();
    // The bundle holds none of these pictures; the place then stays empty.
    box.m_icon->setPixmap(QPixmap(iconPath(kind)));
    box.m_titleLabel->setText(title);
    box.m_content->setText(text);
    box.m_content->resize(box.m_content->sizeHint());
    // The close button and cancel both reject, so a caller cannot tell them apart.
    connect(box.m_closeBtn, &QPushButton::clicked, &box, &QDialog::reject);
    connect(box.m_okBtn, &QPushButton::clicked, &box, &QDialog::accept);
    connect(box.m_cancelBtn, &QPushButton::clicked, &box, &QDialog::reject);

    if (!nextAnswers().empty()) {
        const int answer = nextAnswers().front();
        nextAnswers().pop_front();
        return answer;
    }
    if (answerHandler())
        return answerHandler()(box);
    // Blocks in an event loop of its own until the box closes, so timers and other events are
    // still handled before this returns.
    return box.exec() == QDialog::Accepted ? 1 : 0;
}

int VnMessageBox::critical(const QString &title, const QString &text, QWidget *parent)
{
    return run(Kind::Critical, title, text, parent);
}

int VnMessageBox::information(const QString &title, const QString &text, QWidget *parent)
{
    return run(Kind::Information, title, text, parent);
}

int VnMessageBox::question(const QString &title, const QString &text, QWidget *parent)
{
    return run(Kind::Question, title, text, parent);
}
