/*
 * Builds the home page's five buttons and runs every key press they get through the clicker key
 * table for the Home window, so keys classed as Swallow never press a button.
 */
#include "shell/HomePage.h"

#include "clicker/ClickerKeys.h"

#include <QKeyEvent>
#include <QPushButton>

namespace {
// Every button is 200 by 80 pixels with a 20-pixel font; x and y are its top-left corner on the
// page.
QPushButton* bigButton(QWidget* parent, const char* name, const QString& caption, int x, int y)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromUtf8(name));
    button->setGeometry(x, y, 200, 80);
    QFont font = button->font();
    font.setPixelSize(20);
    button->setFont(font);
    return button;
}
} // namespace

HomePage::HomePage(QWidget* parent) : QWidget(parent)
{
    m_bank = bigButton(this, "超级按钮_题库管理", QStringLiteral("题库管理"), 80, 145);
    m_draw = bigButton(this, "超级按钮_抽题管理", QStringLiteral("抽题管理"), 408, 145);
    m_settings = bigButton(this, "超级按钮_系统设置", QStringLiteral("系统设置"), 728, 145);
    m_resetBank = bigButton(this, "超级按钮_题库初始化", QStringLiteral("题库初始化"), 242, 418);
    m_initSystem = bigButton(this, "超级按钮_系统初始化", QStringLiteral("系统初始化"), 565, 418);
    // Never reached by Tab; holds the focus that clearButtonFocus takes off the buttons.
    setFocusPolicy(Qt::ClickFocus);
    // The filter sits on each button because the focused button receives the key.
    for (QPushButton* button : {m_bank, m_draw, m_settings, m_resetBank, m_initSystem})
        button->installEventFilter(this);
}

void HomePage::clearButtonFocus()
{
    setFocus(Qt::OtherFocusReason);
}

bool HomePage::eventFilter(QObject* watched, QEvent* event)
{
    // Returning true drops the key before the button sees it; other actions pass it on.
    if (event->type() == QEvent::KeyPress &&
        clicker::keyAction(clicker::KeyWindow::Home, *static_cast<QKeyEvent*>(event)) == clicker::KeyAction::Swallow)
        return true;
    return QWidget::eventFilter(watched, event);
}
