#pragma once

#include "HardwareRankBase.h"

#include <QStringList>

class CPUListModel;

namespace Ui {
class CPUAnalyse;
}

// The CPU tab of a machine's rankings.
class CPUAnalyse : public HardwareRankBase
{
    Q_OBJECT
public:
    explicit CPUAnalyse(QWidget *parent = nullptr);
    ~CPUAnalyse() override;

    // The machine's CPU as query text ("intel|core|i5|4590"); empty when its
    // name gives no parts.
    QString cpuQueryName(std::shared_ptr<const HardwareRecord> machine);
    QString queryName(std::shared_ptr<const HardwareRecord> machine) override { return cpuQueryName(machine); }

    QString cpuText() const { return m_cpuText; }
    QStringList parts() const { return m_parts; }

private:
    Ui::CPUAnalyse *ui;
    CPUListModel *m_model;
    QString m_cpuText;
    QStringList m_parts;
};
