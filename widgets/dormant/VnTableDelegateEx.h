#pragma once

#include <QStyledItemDelegate>

// A plain styled delegate kept for tables that paint their cells the standard way.
class VnTableDelegateEx : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit VnTableDelegateEx(QObject *parent = nullptr);
    ~VnTableDelegateEx() override;
};
