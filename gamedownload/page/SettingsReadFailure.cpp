/*
 * Words a failed settings read for the user and shows it in a label.
 */
#include "SettingsReadFailure.h"

#include <QLabel>

QString settingsReadFailureText(const QString &what, int result, const QString &errorText)
{
    QString cause;
    // Only result 1 uses the server's text, and blanks alone count as no text.
    if (result == 1) {
        cause = errorText.trimmed().isEmpty()
            ? QStringLiteral("游戏管理服务返回了错误")
            : QStringLiteral("游戏管理服务返回了错误(%1)").arg(errorText.trimmed());
    } else {
        cause = QStringLiteral("游戏管理服务没有响应或回复无法读取");
    }
    // One arg() call fills both places, so a "%2" inside either text is not replaced in turn.
    return QStringLiteral("读取%1失败: %2. 当前设置未知,不能保存,请稍后重新打开.").arg(what, cause);
}

void showSettingsReadFailure(QLabel *label, const QString &text)
{
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color:rgb(220,50,50);"));
    label->setText(text);
    label->show();
}
