#pragma once

#include <QList>
#include <QPointer>
#include <QScrollArea>

class cdObj;
class QVBoxLayout;

// A scrollable column of cdObj entries with one current entry. While an
// entry is current, vertical scrolling snaps to steps of 36 pixels.
class cdTree : public QScrollArea
{
    Q_OBJECT
public:
    static constexpr int kScrollStep = 36;

    explicit cdTree(QWidget *parent = nullptr);
    ~cdTree() override;

    // Adds a top-level entry at the end; its clicks make it current.
    void addItem(cdObj *item);
    QList<cdObj *> items() const { return m_items; }
    cdObj *currentItem() const { return m_current; }

signals:
    void _clicked();

private slots:
    // cd becomes current and every top-level entry of another number is unselected.
    void _onCdClicked(cdObj *cd);
    // Snaps the scroll position to the nearest step while an entry is current.
    void _onValueChanged(int value);

private:
    QWidget *m_content = nullptr;
    QVBoxLayout *m_layout = nullptr;
    QList<cdObj *> m_items;
    QPointer<cdObj> m_current;
};
