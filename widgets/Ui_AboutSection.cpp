/*
 * Builds the widget tree of the section from code: a banner and two framed blocks stacked in one
 * vertical layout. setupUi creates each widget under its parent, names it, then has retranslateUi
 * fill in the texts and connects slots by name. Parents own their children, so the pointers kept
 * here are for access only and are not to be deleted.
 */
#include "Ui_AboutSection.h"

#include <QCoreApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

namespace {

// Passing the owner to the constructor installs the layout on it, so the owner must not have one
// yet.
QVBoxLayout *column(QWidget *owner, const char *name, int left, int top, int right, int bottom)
{
    auto *layout = new QVBoxLayout(owner);
    layout->setObjectName(QLatin1String(name));
    layout->setSpacing(10);
    layout->setContentsMargins(left, top, right, bottom);
    return layout;
}

QLabel *makeLabel(QWidget *parent, const char *name)
{
    auto *result = new QLabel(parent);
    result->setObjectName(QLatin1String(name));
    // Markup in a text is shown as written instead of being interpreted.
    result->setTextFormat(Qt::PlainText);
    return result;
}

} // namespace

void Ui_AboutSection::setupUi(QWidget *section)
{
    if (section->objectName().isEmpty())
        section->setObjectName(QStringLiteral("AboutSection"));
    section->resize(648, 400);
    // The QWidget selector reaches the section and all its descendants, labels included. That is
    // why the inner widgets set border:none; without it each label would get its own frame.
    section->setStyleSheet(QStringLiteral("QWidget{\nborder:1px solid rgb(213,213,213);\n}"));
    verticalLayout = column(section, "verticalLayout", 10, 10, 10, 10);

    widget = new QWidget(section);
    widget->setObjectName(QStringLiteral("widget"));
    // Equal minimum and maximum fix the banner's height at 84 while its width follows the section.
    widget->setMinimumHeight(84);
    widget->setMaximumHeight(84);
    widget->setStyleSheet(QStringLiteral(
        "border:none;\nbackground-image: url(:/window/images/window/about_back.png);\n"));
    verticalLayout->addWidget(widget);

    widget1 = new QWidget(section);
    widget1->setObjectName(QStringLiteral("widget1"));
    widget1->setStyleSheet(QString());
    verticalLayout_3 = column(widget1, "verticalLayout_3", 10, 10, 10, 10);
    label = makeLabel(widget1, "label");
    label->setMaximumHeight(20);
    label->setStyleSheet(QStringLiteral("border:none;"));
    verticalLayout_3->addWidget(label);
    widget1_1 = new QWidget(widget1);
    widget1_1->setObjectName(QStringLiteral("widget1_1"));
    // A sheet without a selector also applies to the children, so label_2 to label_4 lose the
    // frame here.
    widget1_1->setStyleSheet(QStringLiteral("border:none;"));
    verticalLayout_2 = column(widget1_1, "verticalLayout_2", 20, 0, 20, 0);
    label_2 = makeLabel(widget1_1, "label_2");
    label_2->setMaximumHeight(30);
    verticalLayout_2->addWidget(label_2);
    label_3 = makeLabel(widget1_1, "label_3");
    label_3->setMaximumHeight(30);
    verticalLayout_2->addWidget(label_3);
    label_4 = new QLabel(widget1_1);
    label_4->setObjectName(QStringLiteral("label_4"));
    label_4->setTextFormat(Qt::RichText); // our own link, never outside text
    // Qt opens a clicked link itself, so no slot is needed; linkActivated is not emitted.
    label_4->setOpenExternalLinks(true);
    verticalLayout_2->addWidget(label_4);
    verticalLayout_3->addWidget(widget1_1);
    verticalLayout->addWidget(widget1);

    widget2 = new QWidget(section);
    widget2->setObjectName(QStringLiteral("widget2"));
    verticalLayout_4 = column(widget2, "verticalLayout_4", 10, 10, 10, 10);
    label_5 = makeLabel(widget2, "label_5");
    label_5->setMaximumHeight(20);
    label_5->setStyleSheet(QStringLiteral("border:none;"));
    verticalLayout_4->addWidget(label_5);
    widget2_1 = new QWidget(widget2);
    widget2_1->setObjectName(QStringLiteral("widget2_1"));
    widget2_1->setStyleSheet(QStringLiteral("border:none;"));
    blassistantver = makeLabel(widget2_1, "blassistantver");
    // Placed by hand in widget2_1's coordinates, since no layout manages it; it will not move when
    // the section is resized.
    blassistantver->setGeometry(204, 25, 200, 30);
    blassistantver->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    blassistantver->setMinimumSize(200, 30);
    blassistantver->setMaximumSize(200, 30);
    blassistant = makeLabel(widget2_1, "blassistant");
    blassistant->setGeometry(10, 20, 200, 30);
    blassistant->setMaximumSize(200, 30);
    verticalLayout_4->addWidget(widget2_1);
    verticalLayout->addWidget(widget2);

    // Comes after the last widget is made, because it uses the labels through their pointers.
    retranslateUi(section);
    // Matches slots of the section named on_<object name>_<signal> to the children, so renaming a
    // child can silently break a connection.
    QMetaObject::connectSlotsByName(section);
}

void Ui_AboutSection::retranslateUi(QWidget *section)
{
    section->setWindowTitle(QCoreApplication::translate("AboutSection", "Form"));
    label->setText(QCoreApplication::translate("AboutSection", "产品信息"));
    label_2->setText(QCoreApplication::translate("AboutSection", "柏岭网吧信息服务平台"));
    label_3->setText(QCoreApplication::translate("AboutSection", "柏岭网络科技有限公司"));
    label_4->setText(QCoreApplication::translate(
        "AboutSection",
        "<html><head/><body><p><a href=\"https://www.bailing.example/\"><span style=\" "
        "text-decoration: underline; color:#0000ff;\">https://www.bailing.example/</span></a></p></body></html>"));
    label_5->setText(QCoreApplication::translate("AboutSection", "版本信息"));
    // Both version labels are emptied on each call, so their texts must be set after setupUi and
    // again after any later retranslation.
    blassistantver->setText(QString());
    blassistant->setText(QString());
}
