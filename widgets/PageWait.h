#pragma once

#include <QWidget>

#include <memory>

class QLabel;
class QMovie;

// A busy indicator: the animation, centred once in the parent at
// construction, running only while the indicator is shown.
class PageWait : public QWidget
{
    Q_OBJECT
public:
    explicit PageWait(QWidget *parent = nullptr);
    ~PageWait() override;

    QMovie *movie() const { return m_movie.get(); }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void setupUi();

    QLabel *m_label = nullptr;
    std::unique_ptr<QMovie> m_movie;
    QWidget *m_parent = nullptr;
};
