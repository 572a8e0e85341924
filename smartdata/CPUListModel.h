/*
 * Adapts RankListModel to CPU rankings by supplying its own column map.
 */
#pragma once

#include "RankListModel.h"

// The CPU ranking's table.
class CPUListModel : public RankListModel
{
    Q_OBJECT
public:
    static const ColumnMap &columnMap();
    explicit CPUListModel(QObject *parent = nullptr);
};
