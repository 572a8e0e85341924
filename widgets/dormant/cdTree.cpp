/*
 * Keeps a scrollable column of entries in which one can be current. A click reported by an added
 * entry makes it current, unselects the others and is passed on as the tree's own signal. From
 * then on, scroll changes are snapped to whole steps.
 */
#include "cdTree.h"

#include "cdObj.h"

#include <QScrollBar>
#include <QVBoxLayout>

#include <cmath>

cdTree::cdTree(QWidget *parent)
    : QScrollArea(parent)
{
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_content = new QWidget;
    m_layout = new QVBoxLayout(m_content);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_layout->addStretch();
    setWidget(m_content);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &cdTree::_onValueChanged);
}

cdTree::~cdTree() = default;

void cdTree::addItem(cdObj *item)
{
    if (!item || m_items.contains(item))
        return;
    m_items.append(item);
    // Before the closing stretch.
    m_layout->insertWidget(m_layout->count() - 1, item);
    connect(item, QOverload<cdObj *>::of(&cdObj::_clicked), this, &cdTree::_onCdClicked);
}

void cdTree::_onCdClicked(cdObj *cd)
{
    if (!cd)
        return;
    m_current = cd;
    for (cdObj *item : qAsConst(m_items)) {
        if (item->number() != cd->number())
            item->unselect();
    }
    emit _clicked();
}

void cdTree::_onValueChanged(int value)
{
    if (!m_current)
        return;
    // setValue below re-enters this slot; a multiple of the step ends the recursion here.
    if (value % kScrollStep == 0)
        return;
    QScrollBar *bar = verticalScrollBar();
    // With a maximum of 100, 50 snaps to 36, while 95 rounds to 108 and is cut to 100, so the
    // bottom stays reachable.
    int snapped = static_cast<int>(std::lround(static_cast<double>(value) / kScrollStep)) * kScrollStep;
    if (snapped > bar->maximum() - kScrollStep / 2)
        snapped = bar->maximum();
    bar->setValue(snapped);
}
