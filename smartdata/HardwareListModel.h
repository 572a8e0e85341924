#pragma once

#include "dataaccess/HardwareRecord.h"
#include "widgets/RecordTableModel.h"

#include <QMap>
#include <QPointer>
#include <QVector>

#include <memory>

class QTableView;

// One row of the hardware list: its own copy of the machine's record, so that
// a record handed to the detail view stays as it was when the list moves on.
struct HardwareRow
{
    std::shared_ptr<const HardwareRecord> record;
    bool operator==(const HardwareRow &other) const;
};

// The client hardware list: one row per machine with its shown mainboard,
// CPU, graphics card and memory (a reported change in place of the recorded
// part) and the rank button's column. Rows are kept by machine name over
// reloads (the selection follows them), a sort the view asked for is kept.
class HardwareListModel : public RecordTableModel<HardwareRow, QString>
{
    Q_OBJECT
public:
    enum Column { Machine, Mainboard, Cpu, Video, Memory, Rank, ColumnCount };

    static const ColumnMap &columnMap();
    // The shown text of a part: the reported change when it is not empty and
    // differs from the current text, else the current text.
    static QString shownValue(const HardwareRecord &record, int column);

    explicit HardwareListModel(QObject *parent = nullptr);

    // The table whose column widths and font cut the long texts; none: no cutting.
    void setView(QTableView *view);

    // The listed machines' records, copied, in list order (then sorted when a
    // sort was asked for).
    void setRecords(const HardwareMap &records, const QVector<QString> &machines);
    // The record of a row for the detail view; null for an invalid index, an
    // empty record for a row or column outside the table.
    std::shared_ptr<const HardwareRecord> recordAt(const QModelIndex &index) const;
    QMap<QString, int> rowMap() const;

    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // Without rows nothing is sorted or remembered.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

signals:
    // After every change of the rows.
    void refreshSelect();

protected:
    QString keyOf(const HardwareRow &row) const override;
    QVariant recordData(const HardwareRow &row, int column, int role) const override;

private:
    QString elided(const QString &text, int column) const;

    QPointer<QTableView> m_view;
};
