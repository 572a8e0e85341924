#include "PageWait.h"

#include "TipGeometry.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMovie>

PageWait::PageWait(QWidget *parent)
    : QWidget(parent)
    , m_parent(parent)
{
    setupUi();
    if (m_parent)
        move(tipgeometry::centredIn(m_parent->size(), size()));
    // A missing animation leaves the label empty.
    m_movie = std::make_unique<QMovie>(QStringLiteral(":/doc/images/doc/wait.gif"));
    m_label->setMovie(m_movie.get());
    // Shows the first frame until the animation runs.
    m_movie->jumpToFrame(0);
}

PageWait::~PageWait()
{
    // The label must let go of the animation before it is deleted.
    m_label->clear();
}

// A hidden animation would still wake the GUI thread for every frame.
void PageWait::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_movie->start();
}

void PageWait::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_movie->stop();
}

void PageWait::setupUi()
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("PageWait"));
    resize(100, 100);
    setMinimumSize(83, 80);
    setMaximumSize(100, 100);
    setStyleSheet(QStringLiteral("border-radius:15px;\nborder:1px;"));
    auto *layout = new QHBoxLayout(this);
    layout->setObjectName(QStringLiteral("horizontalLayout"));
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("label"));
    m_label->setMinimumSize(84, 60);
    m_label->setMaximumSize(90, 80);
    m_label->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_label);
    setWindowTitle(QCoreApplication::translate("PageWait", "PageWait"));
}
