#pragma once
// The floating draw button and its card, wired to the Draw page. A tap draws
// from the subject shown last without bringing the main window up: the card
// beside the button rolls the numbers, a clicker's PageDown or a tap on the
// card opens the question on the class screen, and when it closes (or the
// card is put away) the keyboard goes back to the window that had it before
// the tap, the slide show. It is the page's own draw: one pool, the used
// mark, the record, one draw at a time.

#include "draw/DrawPage.h"

#include <QObject>

#include <functional>

class DrawCard;
class FloatingButton;
class QScreen;

class FloatingDraw : public QObject {
    Q_OBJECT
public:
    // page: the Draw page, built when first asked for.
    FloatingDraw(std::function<DrawPage*()> page, QObject* parent = nullptr);
    ~FloatingDraw() override;

    void show();
    void hide();
    bool isShown() const;
    FloatingButton* button() const { return m_button; }
    DrawCard* card() const { return m_card; }

    // Draws from subject (the one shown last when empty) on the card; a
    // subject with nothing left gets the notice instead.
    void draw(const QString& subject);
    // A draw asked for from outside whose subject has nothing left to draw:
    // a notice that closes itself, beside the button when it is shown, else
    // in the middle of the class screen; the keyboard then goes back.
    void tellNothingLeft(const DrawPage::OutsideSubject& subject);

    // The notice's words for a subject with nothing left.
    static QString nothingLeftText(const DrawPage::OutsideSubject& subject);

signals:
    // The menu's 打开主窗口, and 隐藏悬浮按钮 (hidden already).
    void mainWindowWanted();
    void hidden();

private:
    void ensureWindows();
    void tapped();
    void openMenu(const QPoint& globalPos);
    void view();
    void placeCard();

    std::function<DrawPage*()> m_page;
    FloatingButton* m_button = nullptr;
    DrawCard* m_card = nullptr;
};
