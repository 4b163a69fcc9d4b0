#pragma once
// The keys a presentation clicker sends (PageDown and PageUp; on some models
// Right and Left, F5 or Shift+F5, Esc, Space or Return) and what each does in
// each kind of window. The whole table is here, so the windows cannot come
// to disagree; each window only carries out the action it gets.

class QKeyEvent;

namespace clicker {

enum class KeyWindow {
    DrawPage,   // the Draw page, whichever of its controls has the focus
    Viewer,     // the drawn question
    Preview,    // the bank's pictures, paged
    Background, // the full-screen background picture
    Home,       // the Home page, whichever of its buttons has the focus
    Card,       // the draw card beside the floating button
    CardNotice, // the card's short notice (a subject used up)
};

enum class KeyAction {
    None,     // not a clicker key here: the window's usual handling goes on
    NextStep, // Draw page: 开始抽题 when enabled, else 查看题目; card: open the drawn question
    Previous, // Preview: the previous picture
    Next,     // Preview: the next picture
    Close,    // close the window without asking
    Swallow,  // taken and dropped (the Draw page's back keys, held keys, …)
};

// The keypad flag is ignored. Of the other modifiers only Shift, and only on
// F5, keeps a key a clicker key; anything with Ctrl, Alt or Meta is None.
// held: the press continues a key held down (see HeldKeys), which the Draw
// page must not take as a further step.
KeyAction keyAction(KeyWindow window, const QKeyEvent& event, bool held);
// For the windows where a held key may repeat its action, the event's own
// repeat flag will do.
KeyAction keyAction(KeyWindow window, const QKeyEvent& event);

} // namespace clicker
