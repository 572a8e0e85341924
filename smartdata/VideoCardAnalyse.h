#pragma once

#include "HardwareRankBase.h"

class VideoCardListModel;

namespace Ui {
class VideoCardAnalyse;
}

// The graphics-card tab of a machine's rankings.
class VideoCardAnalyse : public HardwareRankBase
{
    Q_OBJECT
public:
    explicit VideoCardAnalyse(QWidget *parent = nullptr);
    ~VideoCardAnalyse() override;

    // The machine's card as query text ("nvidia  gtx 1060 6gb"); empty only
    // for an empty name.
    QString gpuQueryName(std::shared_ptr<const HardwareRecord> machine);
    QString queryName(std::shared_ptr<const HardwareRecord> machine) override { return gpuQueryName(machine); }

    QString gpuText() const { return m_gpuText; }

private:
    Ui::VideoCardAnalyse *ui;
    VideoCardListModel *m_model;
    QString m_gpuText;
};
