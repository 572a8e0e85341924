#pragma once

#include <QDialog>
#include <QLabel>
#include <QPointer>

class QGraphicsDropShadowEffect;
class QHBoxLayout;

// A white pop-up with rounded corners, a soft grey shadow and an arrow on
// its top edge, drawn inside its parent and placed in the parent's
// coordinates. Subclasses fill the content label that resetContent makes.
class WidgetArrowTipBase : public QDialog
{
    Q_OBJECT
public:
    explicit WidgetArrowTipBase(QWidget *parent = nullptr);

    // Offset of the arrow's base from the tip's left edge.
    void setArrowOffset(int x);
    // Size of the arrow; the layout's top margin follows. Shown at the next paint.
    void setArrowSize(int width, int height);
    // Fixes the tip's size around content of this size.
    void setContentSize(int width, int height);
    // Empties the layout. The content label that resetContent made is
    // deleted (later, so a running handler of it is safe); any other widget
    // taken out is detached and belongs to whoever made it.
    void clearContent();
    // Empties the layout and puts a new white content label in it.
    bool resetContent();
    void hideTip();

    QLabel *content() const { return m_content.data(); }
    int arrowOffset() const { return m_arrowOffset; }
    int arrowWidth() const { return m_arrowWidth; }
    int arrowHeight() const { return m_arrowHeight; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void initUi();

    QGraphicsDropShadowEffect *m_shadow = nullptr;
    QPointer<QLabel> m_content;
    QHBoxLayout *m_layout = nullptr;
    int m_arrowOffset = 50;
    int m_arrowWidth = 15;
    int m_arrowHeight = 10;
};
