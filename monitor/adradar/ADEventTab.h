#pragma once

#include "ADBase.h"

#include <memory>

namespace Ui {
class ADEventTab;
}

class ADEventModel;
class VnAbstractTableView;

// An event tab of the ad radar (page hijacking, window ads): a table with the
// three column headers "触发时间", "触发事件", "进程信息" and no rows.
class ADEventTab : public ADBase
{
    Q_OBJECT
public:
    ~ADEventTab() override;

    ADEventModel *model() const { return m_model; }
    VnAbstractTableView *table() const;

protected:
    // The form under the object name; the model is made by the derived tab.
    ADEventTab(const QString &objectName, ADEventModel *model, QWidget *parent);

    // From the first resize on, the three columns share the width evenly.
    void resizeEvent(QResizeEvent *event) override;

private:
    std::unique_ptr<Ui::ADEventTab> ui;
    ADEventModel *m_model;
};

// Page hijacking.
class ADPageHijacking : public ADEventTab
{
    Q_OBJECT
public:
    explicit ADPageHijacking(QWidget *parent = nullptr);
};

// Window ads.
class ADWnd : public ADEventTab
{
    Q_OBJECT
public:
    explicit ADWnd(QWidget *parent = nullptr);
};
