#pragma once

#include "ui_LTBox.h"

#include <QPoint>
#include <QWidget>

// The base of the program's frameless, application-modal boxes: a title bar
// (icon, title, close button; minimize and maximize hidden), a body that the
// subclass fills and a foot with 确定 and 取消. Created with new; it deletes
// itself when it closes. Only the title label drags the box.
class LTBox : public QWidget
{
    Q_OBJECT
public:
    // Centred on the parent, which should be given: without one the box stays
    // where the window system puts it.
    explicit LTBox(QWidget *parent);
    ~LTBox() override;

    void setTitle(const QString &text);
    // Sets the minimum size to w x h and resizes the box to it, keeping its centre.
    void setBoxSize(int w, int h);

public slots:
    // Called by 确定, Return (while 确定 is visible and enabled) and the keypad
    // Enter (unless 确定 is disabled); does nothing here.
    virtual void onYesBtnClicked();
    // Called by 取消, Escape and the close button; closes (and so deletes) the box.
    virtual void onNoBtnClicked();
    virtual void onTitle_closeBtnClicked();
    void onTitle_minBtnClicked();
    void onTitle_maxBtnClicked();

protected:
    // Puts a box's own content into the body, filling it edge to edge.
    void setBody(QWidget *content);
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

    Ui::LTBox ui;

private:
    bool m_dragging = false;
    QPoint m_lastDragPos; // global cursor position at the press and after each step
};
