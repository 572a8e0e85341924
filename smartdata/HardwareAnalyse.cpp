/*
 * Switches between the hardware list and one machine's rankings inside a stacked widget. The
 * list's request for a machine hands its record to the detail page before that page is raised, and
 * the detail page's back signal returns to the list.
 */
#include "HardwareAnalyse.h"
#include "ui_HardwareAnalyse.h"

#include "HardwareDetail.h"
#include "HardwareList.h"

HardwareAnalyse::HardwareAnalyse(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::HardwareAnalyse)
{
    ui->setupUi(this);
    m_list = new HardwareList(this);
    m_detail = new HardwareDetail(this);
    ui->stackedWidget->addWidget(m_list);
    ui->stackedWidget->addWidget(m_detail);
    // The pages are addressed by number here, so they rely on the list being added before the
    // detail page.
    ui->stackedWidget->setCurrentIndex(0);
    connect(m_list, &HardwareList::detailRequested, this, &HardwareAnalyse::showDetail);
    connect(m_detail, &HardwareDetail::backToMachineList, this, [this] { ui->stackedWidget->setCurrentIndex(0); });
}

HardwareAnalyse::~HardwareAnalyse()
{
    delete ui;
}

void HardwareAnalyse::showDetail(std::shared_ptr<const HardwareRecord> record)
{
    m_detail->setMachine(std::move(record));
    ui->stackedWidget->setCurrentIndex(1);
}

int HardwareAnalyse::currentPage() const
{
    return ui->stackedWidget->currentIndex();
}
