#pragma once

#include "FrameLessDialog.h"

#include <functional>

class QLabel;
class QPushButton;
class QWidget;

// The program's modal message box. The statics return 1 when the user
// confirmed with 确定 (or Return or Enter) and 0 when the box was closed in
// any other way. Title and text are shown as plain text: they often carry
// texts from a server.
class VnMessageBox : public FrameLessDialog
{
    Q_OBJECT
public:
    enum class Kind { Critical, Information, Question };

    explicit VnMessageBox(QWidget *parent = nullptr);
    ~VnMessageBox() override;

    static int critical(const QString &title, const QString &text, QWidget *parent);
    static int information(const QString &title, const QString &text, QWidget *parent);
    static int question(const QString &title, const QString &text, QWidget *parent);

    // Test seams, so that code that shows a box can run without a user.
    // The handler gets each fully built box instead of running it and
    // returns the answer (1 or 0); an empty handler restores normal running.
    using AnswerHandler = std::function<int(VnMessageBox &box)>;
    static void setAnswerHandlerForTest(AnswerHandler handler);
    // Queues an answer: the next box returns it without being shown
    // (one answer per box, before the handler is asked).
    static void setNextAnswerForTest(int answer);

    Kind kind() const { return m_kind; }
    QString title() const;
    QString text() const;

private:
    static int run(Kind kind, const QString &title, const QString &text, QWidget *parent);
    void setupUi();
    void retranslateUi();

    Kind m_kind = Kind::Information;
    QWidget *m_centerWidget = nullptr;
    QWidget *m_titleBar = nullptr;
    QLabel *m_logo = nullptr;
    QLabel *m_titleLabel = nullptr;
    QPushButton *m_closeBtn = nullptr;
    QWidget *m_contentBar = nullptr;
    QLabel *m_icon = nullptr;
    QLabel *m_content = nullptr;
    QWidget *m_btnBar = nullptr;
    QPushButton *m_okBtn = nullptr;
    QPushButton *m_cancelBtn = nullptr;
};
