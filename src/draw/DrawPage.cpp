#include "draw/DrawPage.h"

#include "app/AppState.h"
#include "app/MainWindow.h"

#include <QComboBox>
#include <QPushButton>

DrawPage::DrawPage(MainWindow* window, QWidget* parent)
    : QWidget(parent), m_window(window)
{
    m_subject = new QComboBox(this);
    m_subject->setObjectName(QStringLiteral("组合框_科目"));
    m_subject->setGeometry(271, 27, 200, 60);
    m_background = new QPushButton(QStringLiteral("主背景"), this);
    m_background->setObjectName(QStringLiteral("超级按钮_主背景"));
    m_background->setGeometry(460, 480, 100, 40);
}

void DrawPage::enter()
{
    m_window->setCurrentPage(DrawPageIndex);
    appState().returnPage = 0;
    appState().onHome = false;
    m_window->updateBackButton();
}
