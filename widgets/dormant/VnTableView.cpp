/*
 * Keeps its own pointer to the model next to the base view's, so that subclasses can reach it as
 * m_model.
 */
#include "VnTableView.h"

VnTableView::VnTableView(QWidget *parent)
    : QTableView(parent)
{
}

VnTableView::~VnTableView() = default;

void VnTableView::setModel(QAbstractItemModel *model)
{
    m_model = model;
    QTableView::setModel(model);
}
