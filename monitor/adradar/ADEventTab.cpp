/*
 * Sets up one table view over a model passed in by the derived tab; the two derived constructors
 * differ in object name and model class alone.
 */
#include "ADEventTab.h"

#include "ADEventModel.h"
#include "AdRadarTables.h"
#include "ui_ADEventTab.h"

#include "widgets/LineDelegate.h"

#include <QHeaderView>

ADEventTab::ADEventTab(const QString &objectName, ADEventModel *model, QWidget *parent)
    : ADBase(parent),
      ui(std::make_unique<Ui::ADEventTab>()),
      m_model(model)
{
    setObjectName(objectName);
    ui->setupUi(this);
    // The derived constructors create the model without a parent; from here the tab owns it and
    // deletes it with its children.
    m_model->setParent(this);

    VnAbstractTableView *table = ui->table;
    table->setTableModel(m_model);
    auto *delegate = new LineDelegate(table, true);
    delegate->setParent(table);
    table->setItemDelegate(delegate);
    QHeaderView *header = table->horizontalHeader();
    header->show();
    header->setMinimumHeight(40);
    table->setHeaderResizeMode(QHeaderView::Interactive);
    header->setStretchLastSection(true);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    table->setRowHeight(40);
    table->setShowGrid(false);
    table->setColumnWidths(g_adEventColumns);
}

// Defined here because the unique_ptr's deleter needs Ui::ADEventTab as a complete type.
ADEventTab::~ADEventTab() = default;

VnAbstractTableView *ADEventTab::table() const
{
    return ui->table;
}

void ADEventTab::resizeEvent(QResizeEvent *event)
{
    ADBase::resizeEvent(event);
    // Stretch takes over from the Interactive mode and the column widths set in the constructor.
    ui->table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
}

ADPageHijacking::ADPageHijacking(QWidget *parent)
    : ADEventTab(QStringLiteral("ADPageHijacking"), new ADPageHijackingModel, parent)
{
}

ADWnd::ADWnd(QWidget *parent)
    : ADEventTab(QStringLiteral("ADWnd"), new ADWndModel, parent)
{
}
