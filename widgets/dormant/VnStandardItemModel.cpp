/*
 * Adds a stored row window and a display-role shortcut to QStandardItemModel, while the items stay
 * with the base class.
 */
#include "VnStandardItemModel.h"

VnStandardItemModel::VnStandardItemModel(QObject *parent)
    : QStandardItemModel(parent)
{
}

VnStandardItemModel::~VnStandardItemModel() = default;

QVariant VnStandardItemModel::data(const QModelIndex &index, int role) const
{
    return QStandardItemModel::data(index, role);
}

QVariant VnStandardItemModel::data(const QModelIndex &index) const
{
    // Names the base class, so a subclass's override of data(index, role) is not used here.
    return QStandardItemModel::data(index, Qt::DisplayRole);
}

void VnStandardItemModel::setVisibleWindow(int firstRow, int rowSpan)
{
    // Stored as given and without a signal, so readers have to ask for it.
    m_firstRow = firstRow;
    m_rowSpan = rowSpan;
}
