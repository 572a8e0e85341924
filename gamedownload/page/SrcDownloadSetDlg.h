#pragma once

#include "gamedownload/data/P2PSettings.h"

#include "widgets/LTBox.h"

#include <memory>

class Ui_SrcDownloadSetSection;

// The download settings: how many P2P download tasks run, fibre or ADSL, the
// speed limit, and whether the hourly limits (edited in SrcDownloadTimeSetDlg)
// are in force; it also names the router port P2P needs. The settings are read
// when the box opens and written by 确定; a write that fails is reported and
// the box stays open. When they cannot be read the box says so, shows no values
// and cannot save, so that defaults never overwrite the stored settings.
class SrcDownloadSetDlg : public LTBox
{
    Q_OBJECT
public:
    explicit SrcDownloadSetDlg(QWidget *parent);
    ~SrcDownloadSetDlg() override;

    const P2PSettings &settings() const { return m_settings; }
    bool loaded() const { return m_loaded; }
    // The message of a save that failed (result -1: no reply) after `stored`
    // of the settings were written: the cause and what was saved.
    static QString saveFailureText(int result, int stored);

signals:
    void checkPortMap();

public slots:
    void _onBtnTimeSetClicked();
    void onClickedAdsl(bool checked);
    void onClickedLine(bool checked);
    void oncheckPortResult(bool mapped);
    void onCheckPortMap(bool checked);
    void onYesBtnClicked() override;

private:
    void loadSettings();
    void fillSpeeds(bool fibre);
    void showReadFailure(const QString &text);

    std::unique_ptr<Ui_SrcDownloadSetSection> m_form;
    QWidget *m_formWidget = nullptr;
    P2PSettings m_settings;
    bool m_loaded = false;
};
