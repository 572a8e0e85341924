/*
 * Puts three ad tabs on a stack and switches between them through showTab(), which the navigation
 * buttons' slots call with a fixed index. An event filter on the buttons steers the pointer's
 * shape through a single application-wide override cursor. The cursor and pressed flags are
 * file-level variables, so they belong to no single page object, and the destructor gives a held
 * cursor back.
 */
#include "AdRadarPage.h"

#include "ADDesktop.h"
#include "ADEventTab.h"
#include "ui_AdRadarPage.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>

namespace {

// Shared by the page's navigation buttons: a press shows the arrow until a
// release or a move.
bool g_buttonPressed = false;
// Whether the buttons hold one application override cursor.
bool g_holdingCursor = false;

// The pointer's shape over a button: one override cursor, changed in place.
void holdCursor(Qt::CursorShape shape)
{
    // Qt keeps override cursors on a stack, so a second setOverrideCursor() would need a second
    // restore; changing the top one keeps the balance at one.
    if (g_holdingCursor) {
        QApplication::changeOverrideCursor(QCursor(shape));
    } else {
        QApplication::setOverrideCursor(QCursor(shape));
        g_holdingCursor = true;
    }
}

// Off the buttons: the override goes, and the widgets' own cursors (the plain
// arrow on this page) come back.
void releaseCursor()
{
    if (g_holdingCursor) {
        QApplication::restoreOverrideCursor();
        g_holdingCursor = false;
    }
}

} // namespace

AdRadarPage::AdRadarPage(QWidget *parent)
    : PageBase(parent),
      ui(std::make_unique<Ui::AdRadarPage>())
{
    ui->setupUi(this);
    init();
}

AdRadarPage::~AdRadarPage()
{
    // The override belongs to the application and would outlive the page if the pointer were over
    // a button at this moment.
    releaseCursor();
}

void AdRadarPage::init()
{
    QFont titleFont = ui->label_title->font();
    titleFont.setLetterSpacing(QFont::PercentageSpacing, 120);
    ui->label_title->setFont(titleFont);

    ui->widget_navigate->hide();
    ui->toolButton_back->hide();
    ui->stackedWidget->hide();
    ui->widget_navigate->show();
    ui->stackedWidget->setContentsMargins(9, 0, 20, 12);

    // The desktop tab starts its log thread.
    m_desktop = new ADDesktop(this);
    m_hijacking = new ADPageHijacking(this);
    m_wnd = new ADWnd(this);
    // The order of these calls decides the numbers that the slots pass to showTab(); a tab put in
    // between shifts those after it.
    ui->stackedWidget->addWidget(m_desktop);
    ui->stackedWidget->addWidget(m_hijacking);
    ui->stackedWidget->addWidget(m_wnd);

    connect(ui->toolButton_desktop, &QToolButton::clicked, this, &AdRadarPage::onAdToolBtnDesktop);
    connect(ui->toolButton_hijacking, &QToolButton::clicked, this, &AdRadarPage::onAdPageHijacking);
    connect(ui->toolButton_wnd, &QToolButton::clicked, this, &AdRadarPage::onAdWnd);

    for (QObject *watched : {static_cast<QObject *>(ui->toolButton_back), static_cast<QObject *>(ui->toolButton_desktop),
                             static_cast<QObject *>(ui->toolButton_hijacking), static_cast<QObject *>(ui->toolButton_wnd),
                             static_cast<QObject *>(ui->widget_navigate)})
        watched->installEventFilter(this);

    showTab(0);
}

void AdRadarPage::showTab(int index)
{
    ui->widget_navigate->hide();
    ui->stackedWidget->show();
    ui->stackedWidget->setCurrentIndex(index);
}

void AdRadarPage::onAdToolBtnDesktop()
{
    showTab(0);
}

void AdRadarPage::onAdPageHijacking()
{
    showTab(1);
}

void AdRadarPage::onAdWnd()
{
    showTab(2);
}

// The reverse of showTab() for the panel and the stack; the stack keeps its current index.
void AdRadarPage::onBack()
{
    ui->stackedWidget->hide();
    ui->widget_navigate->show();
    ui->toolButton_back->hide();
}

bool AdRadarPage::eventFilter(QObject *watched, QEvent *event)
{
    // The global position is used because many of the event types that pass through here carry no
    // position of their own.
    const QPoint cursor = QCursor::pos();
    QWidget *button = nullptr;
    const QString name = watched->objectName();
    if (name == QLatin1String("toolButton_desktop"))
        button = ui->toolButton_desktop;
    else if (name == QLatin1String("toolButton_hijacking"))
        button = ui->toolButton_hijacking;
    else if (name == QLatin1String("toolButton_wnd"))
        button = ui->toolButton_wnd;
    else if (name == QLatin1String("toolButton_back"))
        button = ui->toolButton_back;
    if (!button)
        return false;

    // The edges count as inside; a hidden button is under no pointer.
    const QPoint topLeft = button->mapToGlobal(QPoint(0, 0));
    // For a button 80 wide with its left edge at 100, x from 100 to 180 is inside.
    const bool inside = button->isVisible() && cursor.x() >= topLeft.x()
                        && cursor.x() <= topLeft.x() + button->width() && cursor.y() >= topLeft.y()
                        && cursor.y() <= topLeft.y() + button->height();
    // No event type is singled out: whichever event first finds the pointer outside, or the button
    // hidden, gives the cursor back.
    if (!inside) {
        releaseCursor();
        return false;
    }
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        holdCursor(Qt::ArrowCursor);
        g_buttonPressed = true;
        break;
    case QEvent::MouseButtonRelease:
        holdCursor(Qt::PointingHandCursor);
        g_buttonPressed = false;
        break;
    case QEvent::MouseMove:
        holdCursor(Qt::PointingHandCursor);
        break;
    default:
        // Other events, a repaint for one, must not turn the arrow back into a hand while the
        // button is held down.
        if (!g_buttonPressed)
            holdCursor(Qt::PointingHandCursor);
        break;
    }
    // The event goes on to the button, whose own click handling still has to run.
    return false;
}

void AdRadarPage::resizeEvent(QResizeEvent *event)
{
    PageBase::resizeEvent(event);
    // isVisible() is also false while the page itself is not shown, so a resize in that time
    // leaves the stack's size alone.
    if (ui->stackedWidget->isVisible())
        ui->stackedWidget->resize(ui->frame_main->size());
}
