#pragma once

#include <QMap>
#include <QWidget>

class QLabel;
class QMouseEvent;
class QTimer;
class QVBoxLayout;

// One entry of a collapsible navigation tree (cdTree): a title row with an
// icon, the title and an expand icon, and below it the entry's children.
// Selecting an entry selects it alone in its tree and expands its ancestors;
// the topmost entry then reports with _clicked(cdObj*).
class cdObj : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kDefaultCollapsedHeight = 36;
    static constexpr int kDefaultClickDelayMs = 150;

    explicit cdObj(int number, const QString &title, QWidget *parent = nullptr);
    ~cdObj() override;

    // Holds the child under its number (replacing the map entry of that
    // number) and shows it among the children.
    void addChild(cdObj *child);

    int number() const { return m_number; }
    cdObj *parentItem() const { return m_parentItem; }
    cdObj *child(int number) const { return m_children.value(number, nullptr); }
    cdObj *currentChild() const { return m_currentChild; }
    bool isExpanded() const { return m_expanded; }
    bool isSelected() const { return m_selected; }

    void setExpanded(bool expanded);
    void setCollapsedHeight(int height);
    void setTitleStyleSheets(const QString &normal, const QString &selected);
    void setIconPaths(const QString &normal, const QString &selected, const QString &collapsed,
                      const QString &expanded);
    // Delay between a click and the selection it makes.
    void setClickDelay(int ms);

    // Clears the selection of this entry and of every entry below it.
    void unselect();
    // Makes the child of that number current (selected when it has no current
    // child of its own), passes the selection up and expands on the way back.
    void selectChild(int number);
    void refreshLook();

    QLabel *iconLabel() const { return m_iconLabel; }
    QLabel *titleLabel() const { return m_titleLabel; }
    QLabel *expandIconLabel() const { return m_expandIconLabel; }
    QWidget *childrenWidget() const { return m_childrenWidget; }

signals:
    void _clicked(cdObj *item);
    void _clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private slots:
    void _timerOut();

private:
    cdObj *m_parentItem = nullptr;
    int m_number = 0;
    QMap<int, cdObj *> m_children;
    cdObj *m_currentChild = nullptr;
    bool m_expanded = false;
    bool m_selected = false;
    int m_collapsedHeight = kDefaultCollapsedHeight;
    QString m_normalStyle;
    QString m_selectedStyle;
    QString m_normalIcon;
    QString m_selectedIcon;
    QString m_collapsedIcon;
    QString m_expandedIcon;
    QLabel *m_iconLabel = nullptr;
    QLabel *m_expandIconLabel = nullptr;
    QLabel *m_titleLabel = nullptr;
    QWidget *m_header = nullptr;
    QWidget *m_childrenWidget = nullptr;
    QVBoxLayout *m_childrenLayout = nullptr;
    QTimer *m_timer = nullptr;
    bool m_timerFired = false;
};
