/*
 * Hands the parent to QChartView; drawing and input stay with the base class.
 */
#include "MyChartView.h"

MyChartView::MyChartView(QWidget *parent)
    : QtCharts::QChartView(parent)
{
}

MyChartView::~MyChartView() = default;
