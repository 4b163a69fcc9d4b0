#include "bank/EditPage.h"

#include "app/AppState.h"
#include "app/MainWindow.h"

EditPage::EditPage(MainWindow* window, QWidget* parent)
    : QWidget(parent), m_window(window)
{
}

void EditPage::enterAdd()
{
    m_window->setCurrentPage(EditPageIndex);
    appState().returnPage = 1;
    appState().onHome = false;
    m_window->updateBackButton();
}

void EditPage::enterBatch()
{
    enterAdd();
}

void EditPage::startEdit() {}
