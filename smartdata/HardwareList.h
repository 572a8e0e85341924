#pragma once

#include "HardwareChanges.h"

#include <QItemSelection>
#include <QMap>
#include <QVector>
#include <QWidget>

#include <memory>

class HardwareListModel;
class HardwareListThObj;
class PageWait;

namespace Ui {
class HardwareList;
}

// The client hardware list: the worker's records in a table, refreshed every
// 15 seconds with the selection kept on its machines, a "查看" button per
// row for the machine's rankings, and the acceptance of reported changes.
class HardwareList : public QWidget
{
    Q_OBJECT
public:
    // Room beside the texts and the "查看" button of the short columns.
    static constexpr int kCellMargin = 20;

    explicit HardwareList(QWidget *parent = nullptr);
    ~HardwareList() override;

    HardwareListModel *model() const { return m_model; }
    HardwareListThObj *worker() const { return m_worker; }
    QVector<QString> selectedMachines() const { return m_selectedMachines; }

    // Writes the reported changes of the selected machines and reloads the
    // list from scratch; what failed is in the outcome (and in the log).
    hardwarechanges::Outcome acceptChanges();

signals:
    void _thFinished(int erro);
    // The rankings of a row's machine are asked for.
    void detailRequested(std::shared_ptr<const HardwareRecord> record);

public slots:
    void _reloadSection();
    void _reloaded(int erroCode);
    void _flushSection();
    void getSelectRow();
    void modelRefreshSelect();
    void slotSelectionChanged(const QItemSelection &selected, const QItemSelection &deselected);
    void onSeeHardwareDetail(const QModelIndex &index);
    void _onBtnChangeClicke();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void init();
    // The worker's records into the table now, or when the list is next shown.
    void takeRecords();
    void copyFromWorker();
    void fitColumns();
    // The view's width hint of a column's contents (QTableView asks the
    // delegate for up to a thousand rows around those in view): asked again
    // only when the rows, the rows in view, the view's visibility or the
    // column's width (texts wrap at it) changed.
    int contentWidth(int column);

    // What a column's width hint was measured on.
    struct Measured
    {
        quint64 rowsVersion = 0;
        int top = -1;
        int bottom = -1;
        bool visible = false;
        int columnWidth = -1;
        int width = -1;
    };

    QVector<QString> m_selectedMachines;
    HardwareListModel *m_model = nullptr;
    Ui::HardwareList *ui;
    PageWait *m_wait = nullptr;
    HardwareListThObj *m_worker = nullptr;
    QVector<QString> m_machines;
    bool m_recordsWaiting = false;
    quint64 m_rowsVersion = 1; // counts the model's changes
    QMap<int, Measured> m_measured;
};
