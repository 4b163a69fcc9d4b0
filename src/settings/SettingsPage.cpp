#include "settings/SettingsPage.h"

#include "app/AppState.h"
#include "app/MainWindow.h"

#include <QLineEdit>

SettingsPage::SettingsPage(MainWindow* window, QWidget* parent)
    : QWidget(parent), m_window(window)
{
    m_path = new QLineEdit(this);
    m_path->setObjectName(QStringLiteral("编辑框_主背景"));
    m_path->setGeometry(159, 240, 280, 28);
}

void SettingsPage::enter()
{
    m_window->setCurrentPage(SettingsPageIndex);
    appState().returnPage = 0;
    appState().onHome = false;
    m_window->updateBackButton();
}
