/*
 * Passes a worker's signals on to virtual handlers of a widget, through slots that the link finds
 * by name. A subclass overrides just the events it wants to show, since the handlers here do
 * nothing.
 */
#include "LProcessWidget.h"

LProcessWidget::LProcessWidget(QWidget *parent)
    : QWidget(parent)
{
}

LProcessWidget::~LProcessWidget() = default;

void LProcessWidget::watch(QObject *worker, ProcessWorkerLink::ResultTextSource resultText)
{
    m_link.attach(worker, std::move(resultText), this);
}

void LProcessWidget::onPretreatment(int, const QString &) {}
void LProcessWidget::onFlushed() {}
void LProcessWidget::onStoped() {}
void LProcessWidget::onFailed() {}

void LProcessWidget::_predSlots(int erroCode)
{
    // The link's copy is taken at this signal, so the handler's text does not change if the worker
    // later writes a new one.
    m_link.takePretreatment(erroCode);
    onPretreatment(m_link.lastCode(), m_link.lastResultText());
}

void LProcessWidget::_flushedSlots()
{
    onFlushed();
}

void LProcessWidget::_stopedSlots()
{
    onStoped();
}

void LProcessWidget::_failedSlots()
{
    onFailed();
}
