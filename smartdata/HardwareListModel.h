#pragma once

#include "dataaccess/HardwareRecord.h"
#include "widgets/ColumnRecord.h"

#include <QAbstractTableModel>
#include <QMap>
#include <QPointer>
#include <QVector>

#include <memory>

class QTableView;

// The client hardware list: one row per machine with its shown mainboard,
// CPU, graphics card and memory (a reported change in place of the recorded
// part) and the rank button's column. A reload keeps rows by machine name:
// rows that changed are announced, machines that come or go are inserted or
// removed, and a remembered sort moves rows without losing the selection.
class HardwareListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { Machine, Mainboard, Cpu, Video, Memory, Rank, ColumnCount };
    // The text a row is sorted by in a column (the shown value).
    static constexpr int RawValueRole = Qt::UserRole + 1;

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
    std::shared_ptr<HardwareRecord> recordAt(const QModelIndex &index) const;
    QMap<QString, int> rowMap() const { return m_rowMap; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

signals:
    void refreshSelect();

private:
    using Row = std::shared_ptr<HardwareRecord>;

    QString elided(const QString &text, int column) const;
    void sortRows(QVector<Row> &rows) const;
    // Moves the rows into the order of `ordered` (same machines), keeping
    // persistent indexes (and so the selection) on their machines.
    void reorder(const QVector<Row> &ordered);
    void rebuildRowMap();

    QVector<Row> m_rows;
    QMap<QString, int> m_rowMap;
    bool m_sorted = false;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    QPointer<QTableView> m_view;
};
