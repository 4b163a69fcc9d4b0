#include "clicker/ClickerKeys.h"

#include <QKeyEvent>

namespace clicker {
namespace {
// Keys that mean "on" on one clicker or another.
bool isForward(int key)
{
    switch (key) {
    case Qt::Key_PageDown:
    case Qt::Key_Right:
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_F5:
        return true;
    default:
        return false;
    }
}

bool isBack(int key)
{
    return key == Qt::Key_PageUp || key == Qt::Key_Left;
}
} // namespace

KeyAction keyAction(KeyWindow window, const QKeyEvent& event, bool held)
{
    const int key = event.key();
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    // Clickers send Shift+F5 for "start from here"; no clicker sends Ctrl,
    // Alt or Meta, so such a key is the keyboard's own.
    if (modifiers != Qt::NoModifier && !(modifiers == Qt::ShiftModifier && key == Qt::Key_F5))
        return KeyAction::None;

    switch (window) {
    case KeyWindow::DrawPage:
        // "Back" has no step here; taken so that it cannot choose the
        // previous subject, also when held on after closing the question.
        if (isBack(key))
            return KeyAction::Swallow;
        if (!isForward(key))
            return KeyAction::None;
        // A held key repeats: one press must not both draw and open the
        // question the draw picked.
        return held ? KeyAction::Swallow : KeyAction::NextStep;
    case KeyWindow::Viewer:
        if (isBack(key) || key == Qt::Key_Escape)
            return KeyAction::Close;
        // A second "on" press must not skip past the question on show.
        return isForward(key) ? KeyAction::Swallow : KeyAction::None;
    case KeyWindow::Preview:
        if (modifiers != Qt::NoModifier)
            return KeyAction::None;
        if (key == Qt::Key_PageDown || key == Qt::Key_Right)
            return KeyAction::Next;
        if (isBack(key))
            return KeyAction::Previous;
        return key == Qt::Key_Escape ? KeyAction::Close : KeyAction::None;
    case KeyWindow::Background:
        if (modifiers != Qt::NoModifier)
            return KeyAction::None;
        if (key == Qt::Key_PageDown || key == Qt::Key_PageUp || key == Qt::Key_Escape)
            return KeyAction::Close;
        return KeyAction::None;
    case KeyWindow::Home:
        // A Space or Return would press the focused button: open a page, or
        // start 系统初始化 again right after it was declined.
        return isForward(key) ? KeyAction::Swallow : KeyAction::None;
    case KeyWindow::Card:
        // The card has the keyboard in place of the slide show: "back" and
        // Esc put it away, so the next key reaches the slides again.
        if (isBack(key) || key == Qt::Key_Escape)
            return KeyAction::Close;
        if (!isForward(key))
            return KeyAction::None;
        return held ? KeyAction::Swallow : KeyAction::NextStep;
    case KeyWindow::CardNotice:
        // Nothing to step to: any clicker key puts the notice away.
        return isBack(key) || isForward(key) || key == Qt::Key_Escape ? KeyAction::Close : KeyAction::None;
    }
    return KeyAction::None;
}

KeyAction keyAction(KeyWindow window, const QKeyEvent& event)
{
    return keyAction(window, event, event.isAutoRepeat());
}

} // namespace clicker
