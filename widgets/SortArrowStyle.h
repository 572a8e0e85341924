#pragma once

#include <QProxyStyle>

// The tables' headers draw their sort arrow the way the values run: down for
// largest first. Qt's header hands the style SortUp for a descending order,
// which the platform's style draws as an arrow pointing up.
class SortArrowStyle : public QProxyStyle
{
    Q_OBJECT
public:
    // base: the style drawn through (taken over); the application's kind when null.
    explicit SortArrowStyle(QStyle *base = nullptr);

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;

    // The one instance the headers share; it lives as long as the application.
    static SortArrowStyle *instance();
};
