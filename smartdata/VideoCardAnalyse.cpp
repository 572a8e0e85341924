/*
 * Sets up the graphics-card ranking page on the shared base and derives the card's query text from
 * a hardware record.
 */
#include "VideoCardAnalyse.h"
#include "ui_VideoCardAnalyse.h"

#include "VideoCardListModel.h"

VideoCardAnalyse::VideoCardAnalyse(QWidget *parent)
    : HardwareRankBase(rankquery::Part::Gpu, parent)
    , ui(new Ui::VideoCardAnalyse)
    , m_model(new VideoCardListModel(this))
{
    ui->setupUi(this);
    // Needs setupUi first, which creates the widgets passed here.
    setUpView(m_model, ui->table, ui->label_gpulevel, ui->widget_evaluate, ui->pushButton_back);
}

VideoCardAnalyse::~VideoCardAnalyse()
{
    delete ui;
}

QString VideoCardAnalyse::gpuQueryName(std::shared_ptr<const HardwareRecord> record)
{
    machine = record;
    // A null record gives an empty query text.
    m_gpuText = rankquery::gpuQueryName(record ? rankquery::shownText(record->changevideo, record->video) : QString());
    return m_gpuText;
}
