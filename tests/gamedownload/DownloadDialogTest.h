#pragma once

// What the download settings and hourly limit tests share: the controls by
// their object names, and a test peer's game manager on this process's
// loopback block with the stored rows read back from its tables.
#include "GameCafe.h"
#include "common/Loopback.h"
#include "common/Waits.h"

#include "connection/SocketPrimitives.h"
#include "gamedownload/data/GameMgrSql.h"
#include "gamedownload/page/SrcDownloadSetDlg.h"
#include "gamedownload/page/SrcDownloadTimeSetDlg.h"
#include "resources/BlResources.h"
#include "widgets/VnMessageBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QToolButton>
#include <QtTest>

namespace dialogtest {

using testpeer::Request;
using testpeer::Service;
using PeerPort = testpeer::PortKind;

const QString kConsole = loopback::address(1);

// The controls of the settings form, by their object names.
struct SetForm
{
    explicit SetForm(QWidget *dialog)
        : cbox_tasknum(find<QComboBox>(dialog, "cbox_tasknum"))
        , cbox_downloadspeed(find<QComboBox>(dialog, "cbox_downloadspeed"))
        , radio_line(find<QRadioButton>(dialog, "radio_line"))
        , radio_adsl(find<QRadioButton>(dialog, "radio_adsl"))
        , ckbox_time(find<QCheckBox>(dialog, "ckbox_time"))
        , btn_time(find<QToolButton>(dialog, "btn_time"))
        , checkPortBt(find<QPushButton>(dialog, "checkPortBt"))
        , label_upondesc(find<QLabel>(dialog, "label_upondesc"))
        , label_5(find<QLabel>(dialog, "label_5"))
    {
    }
    template <class T>
    static T *find(QWidget *dialog, const char *name)
    {
        T *w = dialog->findChild<T *>(QString::fromLatin1(name));
        if (!w)
            qFatal("no %s in the form", name);
        return w;
    }
    QComboBox *cbox_tasknum;
    QComboBox *cbox_downloadspeed;
    QRadioButton *radio_line;
    QRadioButton *radio_adsl;
    QCheckBox *ckbox_time;
    QToolButton *btn_time;
    QPushButton *checkPortBt;
    QLabel *label_upondesc;
    QLabel *label_5;
};

inline QTableWidget *hourTable(QWidget *dialog)
{
    return SetForm::find<QTableWidget>(dialog, "tableWidget");
}

inline QStringList comboTexts(const QComboBox *box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

inline QAction *actionNamed(QMenu *menu, const QString &text)
{
    for (QAction *action : menu->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

inline testpeer::RequestMatch writes(const char *table)
{
    const QString update = QStringLiteral("update %1").arg(QLatin1String(table));
    const QString insert = QStringLiteral("insert into %1").arg(QLatin1String(table));
    return
        [update, insert](const Request &r) { return r.sql.startsWith(update) || r.sql.startsWith(insert); };
}

// A fault on the requests that match: the link closed without a reply, or
// the reply "database is locked" with status 1.
inline testpeer::Faults failing(testpeer::RequestMatch when, bool unanswered)
{
    testpeer::Faults fault;
    fault.when = std::move(when);
    if (unanswered) {
        fault.closeAfterRequest = true;
    } else {
        fault.errorStatus = 1;
        fault.errorText = QStringLiteral("database is locked");
    }
    return fault;
}

// The fixture: a parent window, the console's game manager set up before each
// test function, and the texts of the message boxes shown (answered at once).
// Its slots run for every test class built on it.
class DownloadDialogTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        initBlResources();
        SetSocketIdleStepForTest(100);
        m_parent.resize(800, 600);
        m_parent.show();
    }

    void init()
    {
        m_messages.clear();
        VnMessageBox::setAnswerHandlerForTest([this](VnMessageBox &box) {
            m_messages << box.title() + QLatin1Char(':') + box.text();
            return 1;
        });
        QString error;
        QVERIFY2(m_cafe.setUp({kConsole}, &error), qPrintable(error));
    }

    void cleanup()
    {
        VnMessageBox::setAnswerHandlerForTest(VnMessageBox::AnswerHandler());
        m_cafe.tearDown();
    }

protected:
    QVector<QVariantList> options()
    {
        return m_cafe.console().query(Service::GameManager,
                                      QStringLiteral("select name,value from tOption order by name"));
    }

    QVector<QVariantList> hours()
    {
        return m_cafe.console().query(
            Service::GameManager,
            QStringLiteral("select TIMES,enableupdate,speed from tSpeedLimit order by TIMES"));
    }

    GameCafe m_cafe;
    QWidget m_parent;
    QStringList m_messages;
};

} // namespace dialogtest
