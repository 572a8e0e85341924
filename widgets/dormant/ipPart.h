#pragma once

#include <QLineEdit>
#include <QPointer>

// One part of an address field (ipLine): a number of an IPv4 address, a
// four-character part, or a two-digit part of a MAC address. A finished part
// hands the focus to the next one.
class ipPart : public QLineEdit
{
    Q_OBJECT
public:
    enum Mode { Ipv4 = 0, FourChars = 1, Mac = 2 };

    explicit ipPart(int mode, QWidget *parent = nullptr);
    ~ipPart() override;

    int mode() const { return m_mode; }
    void setNextPart(QWidget *next) { m_next = next; }
    QWidget *nextPart() const { return m_next; }

signals:
    void sendMsg(QString);

public slots:
    // Normalises the part's text after an edit and moves on when it is complete.
    void textIpvCheck(QString text);
    // MAC parts: overwrites the character at the cursor with a typed hex digit.
    void macModify(QString text);

private:
    void focusNext(bool selectAll);

    int m_mode = Ipv4;
    QPointer<QWidget> m_next;
};
