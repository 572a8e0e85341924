#pragma once

#include <QWidget>

#include <memory>

class QLabel;
class QMovie;

// A busy indicator: the animation, centred once in the parent at
// construction, running from then on (also while hidden).
class PageWait : public QWidget
{
    Q_OBJECT
public:
    explicit PageWait(QWidget *parent = nullptr);
    ~PageWait() override;

    QMovie *movie() const { return m_movie.get(); }

private:
    void setupUi();

    QLabel *m_label = nullptr;
    std::unique_ptr<QMovie> m_movie;
    QWidget *m_parent = nullptr;
};
