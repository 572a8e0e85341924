/*
 * Builds a frameless modal box around the generated ui and routes its buttons, keys and title
 * drags. Cancelling by close button or Escape goes through onNoBtnClicked, so an override of that
 * one slot covers them as well as the cancel button. The title's mouse events arrive through
 * eventFilter, which moves the window itself because there is no platform frame to drag.
 */
#include "LTBox.h"

#include <QHBoxLayout>

#include <QCheckBox>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>

LTBox::LTBox(QWidget *parent)
    : QWidget(parent)
{
    ui.setupUi(this);
    // The last three are virtual: a subclass's override runs.
    connect(ui.minBtn, &QToolButton::clicked, this, &LTBox::onTitle_minBtnClicked);
    connect(ui.maxBtn, &QToolButton::clicked, this, &LTBox::onTitle_maxBtnClicked);
    connect(ui.closeBtn, &QToolButton::clicked, this, &LTBox::onTitle_closeBtnClicked);
    connect(ui.YesBtn, &QToolButton::clicked, this, &LTBox::onYesBtnClicked);
    connect(ui.NoBtn, &QToolButton::clicked, this, &LTBox::onNoBtnClicked);
    for (QWidget *watched : {static_cast<QWidget *>(ui.title), static_cast<QWidget *>(ui.closeBtn),
                             static_cast<QWidget *>(ui.minBtn), static_cast<QWidget *>(ui.maxBtn),
                             static_cast<QWidget *>(ui.YesBtn), static_cast<QWidget *>(ui.NoBtn)}) {
        watched->installEventFilter(this);
    }
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setWindowModality(Qt::ApplicationModal);
    setAttribute(Qt::WA_ShowModal);
    // close() leads to deletion, so the box must be created with new and not be touched after it
    // has closed.
    setAttribute(Qt::WA_DeleteOnClose);

    if (parent) {
        const QPoint origin = parent->mapToGlobal(QPoint(0, 0));
        // Half the spare space goes on each side: a parent 800 wide at global x 100 and a box 400
        // wide give x = 100 + 200 = 300. A box larger than the parent overhangs it evenly.
        setGeometry(origin.x() + (parent->width() - width()) / 2,
                    origin.y() + (parent->height() - height()) / 2, width(), height());
    }
    ui.minBtn->hide();
    ui.maxBtn->hide();
    ui.otherBtn->hide();
    ui.updateCkBox->hide();
}

LTBox::~LTBox() = default;

void LTBox::setTitle(const QString &text)
{
    ui.title->setText(text);
}

void LTBox::setBody(QWidget *content)
{
    // Call this once per box: Qt does not install a second layout on a widget that already has
    // one.
    auto *layout = new QHBoxLayout(ui.body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(content);
}

void LTBox::setBoxSize(int w, int h)
{
    const int oldWidth = width();
    const int oldHeight = height();
    const QPoint origin = mapToGlobal(QPoint(0, 0));
    setMinimumSize(w, h);
    // Half the size change shifts the corner, which keeps the centre: growing from 400 to 600 wide
    // moves x by -100.
    setGeometry(origin.x() + (oldWidth - w) / 2, origin.y() + (oldHeight - h) / 2, w, h);
}

void LTBox::onYesBtnClicked()
{
}

void LTBox::onNoBtnClicked()
{
    close();
}

void LTBox::onTitle_closeBtnClicked()
{
    onNoBtnClicked();
}

void LTBox::onTitle_minBtnClicked()
{
    showMinimized();
}

void LTBox::onTitle_maxBtnClicked()
{
    if (isMaximized()) {
        ui.maxBtn->setIcon(QIcon(QStringLiteral(":/title/images/title/max.png")));
        showNormal();
    } else {
        // Not in the bundle: the button shows no picture while maximized.
        ui.maxBtn->setIcon(QIcon(QStringLiteral(":/title/images/title/restore.png")));
        showMaximized();
        // Ends a drag in progress, so that later mouse moves do not shift the maximized box.
        m_dragging = false;
    }
}

bool LTBox::eventFilter(QObject *watched, QEvent *event)
{
    auto *widget = qobject_cast<QWidget *>(watched);
    if (widget && widget->isEnabled() && watched == ui.title) {
        if (event->type() == QEvent::MouseButtonPress && !isMaximized()) {
            m_dragging = true;
            m_lastDragPos = static_cast<QMouseEvent *>(event)->globalPos();
        } else if (event->type() == QEvent::MouseMove && m_dragging) {
            const QPoint global = static_cast<QMouseEvent *>(event)->globalPos();
            // Moves by the cursor's step since the last event, so the position must be stored
            // again after each move. The event still goes on to the label.
            move(pos() + global - m_lastDragPos);
            m_lastDragPos = global;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void LTBox::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape)
        onNoBtnClicked();
    else if (event->key() == Qt::Key_Enter && ui.YesBtn->isEnabled())
        onYesBtnClicked();
    // Every key is taken here, none goes on to the parent.
    event->accept();
}
