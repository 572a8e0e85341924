#pragma once

#include <QFrame>
#include <QVector>

class ipPart;

// An address field made of parts: four for an IPv4 address (mode 0) or six
// for a MAC address (mode 2). Each part hands the focus on to the next.
class ipLine : public QFrame
{
    Q_OBJECT
public:
    enum Mode { Ipv4 = 0, Mac = 2 };
    static constexpr int kIpParts = 4;
    static constexpr int kMacParts = 6;

    explicit ipLine(int mode, QWidget *parent = nullptr);
    ~ipLine() override;

    int mode() const { return m_mode; }
    QVector<ipPart *> ipParts() const { return m_ipParts; }
    QVector<ipPart *> macParts() const { return m_macParts; }

    // The text disPlayInfor shows for the current parts.
    QString infoText() const;

public slots:
    // Shows the address, or what is wrong with it, in a modal information box.
    void disPlayInfor();

private:
    int m_mode = Ipv4;
    QVector<ipPart *> m_ipParts;
    QVector<ipPart *> m_macParts;
};
