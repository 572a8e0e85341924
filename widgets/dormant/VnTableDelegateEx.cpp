/*
 * Hands the parent to QStyledItemDelegate; painting and editing stay with the base class.
 */
#include "VnTableDelegateEx.h"

VnTableDelegateEx::VnTableDelegateEx(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

VnTableDelegateEx::~VnTableDelegateEx() = default;
