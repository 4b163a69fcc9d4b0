/*
 * Accepts each press and release so neither reaches the parent. A left release inside the label
 * emits leftReleased.
 */
#include "widgets/ClickLabel.h"

#include <QMouseEvent>

void ClickLabel::mousePressEvent(QMouseEvent* event)
{
    event->accept();
}

void ClickLabel::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit leftReleased();
}
