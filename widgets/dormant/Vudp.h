#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

// The signals through which client-machine reports (machine, driver and
// process information, ping and P2P logs) would reach a page. It opens no
// socket of its own.
class Vudp : public QObject
{
    Q_OBJECT
public:
    explicit Vudp(QObject *parent = nullptr);
    ~Vudp() override;

signals:
    void pcInfoData(QVariant info);
    void pcDriverInfoData(QVariant info);
    void pcProcessInfoData(QVariant info);
    void pingData(QString strData);
    void p2pLog(QString strData);
    void p2psyncLog(QString strData);
    void p2pSsdsyncLog(QString strIp, QString strData);
};
