#pragma once

#include <QStandardItemModel>

// A standard item model that knows which rows the view's window shows, and
// asks its receiver whether a row is visible.
class VnStandardItemModel : public QStandardItemModel
{
    Q_OBJECT
public:
    explicit VnStandardItemModel(QObject *parent = nullptr);
    ~VnStandardItemModel() override;

    Q_INVOKABLE QVariant data(const QModelIndex &index, int role) const override;
    Q_INVOKABLE QVariant data(const QModelIndex &index) const;

    void setVisibleWindow(int firstRow, int rowSpan);
    int firstVisibleRow() const { return m_firstRow; }
    int visibleRowSpan() const { return m_rowSpan; }

signals:
    // Answered by the connected receiver; false when there is none.
    bool getRowVisible(int iRow);
    void sortEnd();

private:
    int m_firstRow = 0;
    int m_rowSpan = 0;
};
