/*
 * Shows one entry of a foldable tree: a header with icon and title, and the nested entries below
 * it. A left click on the header starts a short timer; when it runs out, the whole tree is
 * unselected and the clicked entry is selected through its parents. The top entry alone emits
 * _clicked, with itself as the argument, and the m_currentChild pointers lead from there down to
 * the clicked entry. refreshLook() turns the flags into heights, icons and styles, so it has to
 * follow each change of them.
 */
#include "cdObj.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMetaType>
#include <QMouseEvent>
#include <QPixmap>
#include <QTimer>
#include <QVBoxLayout>

namespace {

void registerMetaType()
{
    // The static makes the registration run once, however many entries are built. Queued
    // connections need it to carry a cdObj pointer.
    static const int id = qRegisterMetaType<cdObj *>("cdObj*");
    Q_UNUSED(id)
}

} // namespace

cdObj::cdObj(int number, const QString &title, QWidget *parent)
    : QWidget(parent)
    , m_number(number)
    , m_normalStyle(QStringLiteral("color:rgb(73,73,73);"))
    , m_selectedStyle(QStringLiteral("color:rgb(22,132,230);"))
{
    registerMetaType();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_header = new QWidget(this);
    QWidget *header = m_header;
    header->setFixedHeight(kDefaultCollapsedHeight);
    auto *headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(8, 0, 8, 0);
    m_iconLabel = new QLabel(header);
    m_titleLabel = new QLabel(title, header);
    // A title with angle brackets is shown as it is, not read as markup.
    m_titleLabel->setTextFormat(Qt::PlainText);
    m_expandIconLabel = new QLabel(header);
    headerLayout->addWidget(m_iconLabel);
    headerLayout->addWidget(m_titleLabel, 1);
    headerLayout->addWidget(m_expandIconLabel);
    layout->addWidget(header);

    m_childrenWidget = new QWidget(this);
    m_childrenLayout = new QVBoxLayout(m_childrenWidget);
    // The left margin indents each level by 16 pixels, so a grandchild starts 32 pixels further
    // right than this entry.
    m_childrenLayout->setContentsMargins(16, 0, 0, 0);
    m_childrenLayout->setSpacing(0);
    layout->addWidget(m_childrenWidget);

    // The timer runs once right away; that first time out only marks the
    // entry as ready, later ones (after clicks) select it.
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    m_timer->setInterval(kDefaultClickDelayMs);
    connect(m_timer, &QTimer::timeout, this, &cdObj::_timerOut);
    m_timer->start();

    refreshLook();
}

cdObj::~cdObj() = default;

// Null and the entry itself are ignored. Numbers must be unique among the children of one entry,
// because selectChild finds them by number, and the parent links must form no loop, or the walk to
// the top would not end.
void cdObj::addChild(cdObj *child)
{
    if (!child || child == this)
        return;
    // Kept apart from the Qt parent, which becomes m_childrenWidget when the layout takes the
    // child in.
    child->m_parentItem = this;
    m_children.insert(child->m_number, child);
    m_childrenLayout->addWidget(child);
    // An entry that was expanded while empty opens up for its first child here.
    refreshLook();
}

void cdObj::setExpanded(bool expanded)
{
    m_expanded = expanded;
    refreshLook();
}

void cdObj::setCollapsedHeight(int height)
{
    m_collapsedHeight = height;
    refreshLook();
}

void cdObj::setTitleStyleSheets(const QString &normal, const QString &selected)
{
    m_normalStyle = normal;
    m_selectedStyle = selected;
    refreshLook();
}

void cdObj::setIconPaths(const QString &normal, const QString &selected, const QString &collapsed,
                         const QString &expanded)
{
    m_normalIcon = normal;
    m_selectedIcon = selected;
    m_collapsedIcon = collapsed;
    m_expandedIcon = expanded;
    refreshLook();
}

void cdObj::setClickDelay(int ms)
{
    // A timer that is already running starts over with the new interval.
    m_timer->setInterval(ms);
}

void cdObj::refreshLook()
{
    if (m_expanded) {
        // Without children the height limit stays as it was, so an empty entry does not grow when
        // expanded.
        if (!m_children.isEmpty()) {
            setMaximumHeight(QWIDGETSIZE_MAX);
            m_childrenWidget->setMaximumHeight(QWIDGETSIZE_MAX);
            m_childrenWidget->show();
        }
        // An empty path keeps the icon shown so far, whereas an empty collapsed path below clears
        // it.
        if (!m_expandedIcon.isEmpty())
            m_expandIconLabel->setPixmap(QPixmap(m_expandedIcon));
    } else {
        setMaximumHeight(m_collapsedHeight);
        m_expandIconLabel->setPixmap(QPixmap(m_collapsedIcon));
        m_childrenWidget->hide();
    }

    if (m_selected) {
        m_titleLabel->setStyleSheet(m_selectedStyle);
        if (!m_selectedIcon.isEmpty())
            m_iconLabel->setPixmap(QPixmap(m_selectedIcon));
    } else {
        m_titleLabel->setStyleSheet(m_normalStyle);
        m_iconLabel->setPixmap(QPixmap(m_normalIcon));
    }
}

void cdObj::unselect()
{
    // Clears this entry and everything under it, the remembered path included, but leaves expanded
    // entries expanded.
    m_selected = false;
    refreshLook();
    m_currentChild = nullptr;
    for (cdObj *child : qAsConst(m_children))
        child->unselect();
}

void cdObj::selectChild(int number)
{
    if (cdObj *child = m_children.value(number, nullptr)) {
        m_currentChild = child;
        // A child with a current child of its own only lies on the path to the clicked entry and
        // stays unselected. Clicking entry 5 under 2 under 1 selects 5; when 1 then handles 2, it
        // finds 5 set there and just remembers 2.
        if (!child->m_currentChild) {
            child->m_selected = true;
            child->refreshLook();
        }
    }
    if (m_parentItem)
        m_parentItem->selectChild(m_number);
    else
        emit _clicked(this);
    // Runs after the call upwards has returned, so _clicked is emitted first and the entries then
    // expand from the top down.
    if (!m_expanded) {
        m_expanded = true;
        refreshLook();
    }
}

void cdObj::mousePressEvent(QMouseEvent *event)
{
    // The release then ends here too, not in the entries above.
    if (event->button() == Qt::LeftButton)
        event->accept();
    else
        QWidget::mousePressEvent(event);
}

void cdObj::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    // Taken here, so that the entries above this one do not see the click.
    event->accept();
    // A click beside the children is taken but selects nothing. A second click within the delay
    // restarts the timer, so both give one selection.
    if (m_header->geometry().contains(event->pos()))
        m_timer->start();
}

void cdObj::_timerOut()
{
    m_timer->stop();
    if (!m_timerFired) {
        m_timerFired = true;
        return;
    }
    // The old selection may lie in another branch, so the clearing starts at the top. It must come
    // before selectChild, which would leave the clicked entry unselected if it still had an old
    // current child.
    cdObj *top = this;
    while (top->m_parentItem)
        top = top->m_parentItem;
    top->unselect();

    // A top entry has no parent to report to, so it selects itself and emits the signal. Its
    // expanded state is not changed here.
    if (!m_parentItem) {
        m_selected = true;
        refreshLook();
        emit _clicked(this);
    } else {
        m_parentItem->selectChild(m_number);
    }
}
