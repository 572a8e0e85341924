#pragma once

#include "AdLogRow.h"

#include "widgets/RecordTableModel.h"

// The model of an event tab (page hijacking, window ads): the three column
// headers and never a row, since no source of such events exists.
class ADEventModel : public RecordTableModel<AdLogRow, QString>
{
    Q_OBJECT
public:
    explicit ADEventModel(QObject *parent = nullptr);

    // Nothing while the model has no rows, which is always.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

signals:
    // After a sort that finds rows: never.
    void refreshSelect();

protected:
    QString keyOf(const AdLogRow &row) const override { return row.key(); }
    QVariant recordData(const AdLogRow &row, int column, int role) const override;
};

class ADPageHijackingModel : public ADEventModel
{
    Q_OBJECT
public:
    using ADEventModel::ADEventModel;
};

class ADWndModel : public ADEventModel
{
    Q_OBJECT
public:
    using ADEventModel::ADEventModel;
};
