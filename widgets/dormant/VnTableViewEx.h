#pragma once

#include "VnTableView.h"

// A table view with rows 25 pixels high that tells its VnStandardItemModel
// which rows its window shows whenever it scrolls vertically.
class VnTableViewEx : public VnTableView
{
    Q_OBJECT
public:
    static constexpr int kRowHeight = 25;

    explicit VnTableViewEx(QWidget *parent = nullptr);
    ~VnTableViewEx() override;

protected slots:
    // Stores the first row of the window and the rows it spans in the model;
    // the value itself is not used. Nothing happens with another kind of model.
    void onVerticalbarValueChanged(int iVal);
};
