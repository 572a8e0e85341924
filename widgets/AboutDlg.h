#pragma once

#include "LTBox.h"

class AboutSection;

// The About box: 360 x 400, titled 关于, without the foot. Opened with new and
// shown without waiting; it deletes itself when it closes.
class AboutDlg : public LTBox
{
    Q_OBJECT
public:
    explicit AboutDlg(QWidget *parent);
    ~AboutDlg() override;

    AboutSection *section() const { return m_section; }

private:
    AboutSection *m_section = nullptr;
};
