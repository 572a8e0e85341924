#pragma once

#include "ui_AboutSection.h"

#include <QWidget>

// The content of the About dialog: product and version information.
class AboutSection : public QWidget
{
    Q_OBJECT
public:
    explicit AboutSection(QWidget *parent = nullptr);
    ~AboutSection() override;

    Ui::AboutSection ui;
};
