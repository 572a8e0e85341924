#pragma once

#include "dataaccess/HardwareRecord.h"

#include <QWidget>

#include <memory>

class HardwareDetail;
class HardwareList;

namespace Ui {
class HardwareAnalyse;
}

// The hardware tab: the client hardware list (page 0) and one machine's
// rankings (page 1).
class HardwareAnalyse : public QWidget
{
    Q_OBJECT
public:
    explicit HardwareAnalyse(QWidget *parent = nullptr);
    ~HardwareAnalyse() override;

    // Asks for the machine's rankings and shows them.
    void showDetail(std::shared_ptr<const HardwareRecord> record);

    HardwareList *list() const { return m_list; }
    HardwareDetail *detail() const { return m_detail; }
    int currentPage() const;

private:
    Ui::HardwareAnalyse *ui;
    HardwareList *m_list;
    HardwareDetail *m_detail;
};
