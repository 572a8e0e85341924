#pragma once

#include <QObject>

// Process-wide hub through which parts of the program announce events
// without knowing each other. Qt Core only: the connection layer uses it.
class LSignals : public QObject
{
    Q_OBJECT
public:
    static LSignals *instance();

signals:
    void _serverChange();
    void _gameListChange();
    void _flushGameList();
    void _selectChanged(int num, qulonglong size);

private:
    LSignals() = default;
    Q_DISABLE_COPY(LSignals)
};
