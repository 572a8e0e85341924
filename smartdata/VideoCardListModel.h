/*
 * Declares a ranking model that adds only its column map to RankListModel.
 */
#pragma once

#include "RankListModel.h"

// The graphics-card ranking's table.
class VideoCardListModel : public RankListModel
{
    Q_OBJECT
public:
    static const ColumnMap &columnMap();
    explicit VideoCardListModel(QObject *parent = nullptr);
};
