#pragma once
// The small card beside the floating button: the subject and the rolling
// number of a draw, then the drawn number with a line telling how to open
// it, or a short notice that closes itself. It takes the keyboard while
// shown, so that a clicker's keys reach it over the slide show, and gives
// it back to the window that had it when it is dismissed.

#include "floating/Foreground.h"

#include <QWidget>

class QLabel;
class QScreen;
class QTimer;

class DrawCard : public QWidget {
    Q_OBJECT
public:
    explicit DrawCard(QWidget* parent = nullptr);

    // Beside button on its inner side, inside screen's available area; with
    // no button shown, centred on that area (screen null: the primary one).
    void placeBeside(const QWidget* button, QScreen* screen);

    // A frame of the animation; shows the card (taking the keyboard) if hidden.
    void showRolling(const QString& subject, const QString& numberText);
    // The drawn number, with the hint that PageDown or a tap opens it.
    void showSettled(const QString& subject, const QString& numberText);
    // A notice that closes itself after noticeMs, or at any clicker key or tap.
    void showNotice(const QString& text);
    static void setNoticeMs(int ms); // tests

    bool isSettled() const { return m_state == State::Settled; }
    // The window that had the keyboard before the card took it (0: none
    // known); giveKeyboardBack hands it back (after the question was viewed).
    foreground::Handle keyboardBefore() const { return m_before; }
    void giveKeyboardBack();

signals:
    // Settled and a clicker "next" key or a tap: the card hides first.
    void viewRequested();
    // Closed by a clicker's back key or Esc, or a notice's end; the card has
    // hidden itself and given the keyboard back first.
    void dismissed();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    enum class State { Hidden, Rolling, Settled, Notice };
    void showWith(State state);
    void dismiss();
    void view();

    QLabel* m_subject = nullptr;
    QLabel* m_number = nullptr;
    QLabel* m_hint = nullptr;
    QLabel* m_notice = nullptr;
    QTimer* m_noticeTimer = nullptr;
    State m_state = State::Hidden;
    foreground::Handle m_before = 0;
};
