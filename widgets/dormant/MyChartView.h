#pragma once

#include <QtCharts/QChartView>

// A chart view without behaviour of its own.
class MyChartView : public QtCharts::QChartView
{
    Q_OBJECT
public:
    explicit MyChartView(QWidget *parent = nullptr);
    ~MyChartView() override;
};
