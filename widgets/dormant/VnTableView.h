#pragma once

#include <QTableView>

// A table view that keeps the model it was given.
class VnTableView : public QTableView
{
    Q_OBJECT
public:
    explicit VnTableView(QWidget *parent = nullptr);
    ~VnTableView() override;

    void setModel(QAbstractItemModel *model) override;
    QAbstractItemModel *tableModel() const { return m_model; }

protected:
    QAbstractItemModel *m_model = nullptr; // not owned
};
