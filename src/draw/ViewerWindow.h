#pragma once
// The drawn question's picture over the whole screen, with an optional clock
// of the time spent; when allowed, a half-size window that can be dragged and
// minimized. Modal, without a parent: the caller's exec() returns after
// willBeDestroyed has been handled and the viewer has closed. Esc and a
// clicker's "back" key close it without asking; its "on" key does nothing.
// Fingers pinch and drag the picture; in the window one finger on a fitted
// picture moves the window, as the mouse does.

#include "pictures/PicturePrefetch.h"
#include "widgets/WindowDrag.h"

#include <QDialog>

class ClickLabel;
class QLabel;
class QFrame;
class QPushButton;
class QTimer;
class PictureBox;
class PictureTouch;

class ViewerWindow : public QDialog {
    Q_OBJECT
public:
    // Reads jishi and chuangkou of the configuration; imagePath is resolved.
    // A prefetched picture of the same file for the same box is shown as it
    // is; anything else is decoded here.
    explicit ViewerWindow(const QString& imagePath, picture::PendingPicture prefetched = {});

    // The picture box's size in device pixels when the viewer opens (full
    // screen on the class's screen), for decoding before it exists.
    static QSize openingDecodeSize();

    void applyFullScreenLayout();
    void applyWindowedLayout();
    void toggleViewerLayout();
    bool isFullScreenLayout() const { return m_fullScreen; }

    // The clock's periodic step: elapsed time since creation on a clock that
    // never goes back.
    void updateClock();
    int clockPointSize() const { return m_clockPoints; }
    PictureBox* pictureBox() const { return m_picture; }

    void done(int result) override;

signals:
    // Whatever closed the viewer; emitted once, while it is still shown and
    // modal, so the handlers' pauses take no input for the main window.
    void willBeDestroyed();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void confirmClose();
    void setClockPoints(int points);

    QFrame* m_frame = nullptr;
    QLabel* m_titleBar = nullptr;
    PictureBox* m_picture = nullptr;
    PictureTouch* m_touch = nullptr;
    QLabel* m_clock = nullptr;
    QTimer* m_timer = nullptr;
    QPushButton* m_close = nullptr;
    QPushButton* m_minimize = nullptr;
    QPushButton* m_toggle = nullptr;
    ClickLabel* m_toggleLink = nullptr;

    bool m_fullScreen = false;
    int m_clockPoints = 36;
    int m_initialClockPoints = 36;
    qint64 m_startMs = 0;
    bool m_closing = false;
    WindowDrag m_drag{this};
};
