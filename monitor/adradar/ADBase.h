#pragma once

#include <QWidget>

// The common base of the ad radar's three tabs.
class ADBase : public QWidget
{
    Q_OBJECT
public:
    explicit ADBase(QWidget *parent = nullptr);
};
