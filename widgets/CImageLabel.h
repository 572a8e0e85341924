#pragma once

#include <QImage>
#include <QLabel>

// The placeholder picture that a table page shows instead of a table
// without rows (object name "hintLable" in the pages' forms).
class CImageLabel : public QLabel
{
    Q_OBJECT
public:
    explicit CImageLabel(QWidget *parent = nullptr);

    QImage image() const { return m_image; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_image;
};
