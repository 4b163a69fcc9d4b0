#include "bank/BankPage.h"

#include "app/AppState.h"
#include "app/MainWindow.h"

BankPage::BankPage(MainWindow* window, QWidget* parent)
    : QWidget(parent), m_window(window)
{
}

void BankPage::enter()
{
    m_window->setCurrentPage(BankPageIndex);
    appState().returnPage = 0;
    appState().onHome = false;
    m_window->updateBackButton();
    reloadQuestionList();
}

void BankPage::reloadQuestionList() {}
int BankPage::currentRow() const { return -1; }
int BankPage::rowCount() const { return 0; }
QString BankPage::cellText(int, int) const { return QString(); }
