#include "shell/MarkLabel.h"

#include <QFontInfo>
#include <QPainter>

void MarkLabel::paintEvent(QPaintEvent* event)
{
    const bool minimize = text() == QStringLiteral("一");
    const bool close = text() == QStringLiteral("×");
    if (!minimize && !close) {
        ClickLabel::paintEvent(event);
        return;
    }
    // Sized from the font, as the glyph would be: the cross about 0.6 em
    // across, the bar 0.75 em long, both stroked at about an eighth of an em.
    const qreal em = QFontInfo(font()).pixelSize();
    const qreal stroke = qMax(1.5, em / 8);
    const QPointF centre = QRectF(rect()).center();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor ink = palette().color(foregroundRole());
    if (minimize) {
        // Whole pixels, so the bar is crisp rather than two half-grey rows.
        const int length = qRound(em * 0.75);
        const int thickness = qRound(stroke);
        painter.fillRect(
            QRect(qRound(centre.x() - length / 2.0), qRound(centre.y() - thickness / 2.0), length, thickness), ink);
        return;
    }
    const qreal half = em * 0.3;
    painter.setPen(QPen(ink, stroke, Qt::SolidLine, Qt::FlatCap));
    painter.drawLine(centre + QPointF(-half, -half), centre + QPointF(half, half));
    painter.drawLine(centre + QPointF(-half, half), centre + QPointF(half, -half));
}
