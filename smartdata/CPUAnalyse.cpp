/*
 * Hands the CPU tab's form and model to the shared ranking view, and turns a machine record's CPU
 * text into name parts and a query name.
 */
#include "CPUAnalyse.h"
#include "ui_CPUAnalyse.h"

#include "CPUListModel.h"

CPUAnalyse::CPUAnalyse(QWidget *parent)
    : HardwareRankBase(rankquery::Part::Cpu, parent)
    , ui(new Ui::CPUAnalyse)
    , m_model(new CPUListModel(this))
{
    ui->setupUi(this);
    setUpView(m_model, ui->table, ui->label_cpulevel, ui->widget_evaluate, ui->pushButton_back);
}

CPUAnalyse::~CPUAnalyse()
{
    delete ui;
}

QString CPUAnalyse::cpuQueryName(std::shared_ptr<const HardwareRecord> record)
{
    machine = record;
    // A null record counts as an empty CPU text.
    m_cpuText = record ? rankquery::shownText(record->changecpu, record->cpu) : QString();
    m_parts = rankquery::cpuParts(m_cpuText);
    return rankquery::cpuQueryName(m_cpuText);
}
