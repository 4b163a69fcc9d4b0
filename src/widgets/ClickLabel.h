#pragma once
// A label that takes the mouse itself (transparent labels and links): a press
// on it never falls through to the window and starts a drag, and a left
// release over it is reported.

#include <QLabel>

class ClickLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

signals:
    void leftReleased();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};
