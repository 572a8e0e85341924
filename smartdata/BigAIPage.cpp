#include "BigAIPage.h"
#include "ui_BigAIPage.h"

BigAIPage::BigAIPage(QWidget *parent)
    : PageBase(parent)
    , ui(new Ui::BigAIPage)
{
    // The form's empty style sheet replaces the page base's white one.
    ui->setupUi(this);
    ui->tabWidget->setCurrentIndex(0);
}

BigAIPage::~BigAIPage()
{
    delete ui;
}
