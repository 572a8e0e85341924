#pragma once

#include "AdLogRow.h"

#include "widgets/RecordTableModel.h"

#include <QVector>

// The desktop ad log as a five-column table: machine, time, suspected type,
// title, process. A refresh tells the view only the rows that came, went or
// changed, so the selection and the sort stay; a sort stays for every later
// refresh. Texts from the client machines are plain text, never cell markup.
class ADDesktopModel : public RecordTableModel<AdLogRow, QString>
{
    Q_OBJECT
public:
    enum Column { Machine, Time, Type, Title, Process };

    explicit ADDesktopModel(QObject *parent = nullptr);

    // The log as read, in reply order.
    void setRecords(const QVector<AdRadarLogRecord> &records);
    AdRadarLogRecord recordAt(int row) const { return record(row).record; }

    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // Stable, by the column's value (the type by its code); nothing without rows.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

signals:
    // After every change of the rows.
    void refreshSelect();

protected:
    QString keyOf(const AdLogRow &row) const override { return row.key(); }
    QVariant recordData(const AdLogRow &row, int column, int role) const override;
};

// The rows of a log read: each entry with its place among its twins.
QVector<AdLogRow> adLogRows(const QVector<AdRadarLogRecord> &records);
