#include "settings/TiledPicture.h"

#include "pictures/PictureReader.h"

#include <QPainter>

TiledPicture::TiledPicture(QWidget* parent) : QFrame(parent)
{
    setFrameShape(QFrame::Box);
    setFrameShadow(QFrame::Plain);
    setLineWidth(1);
}

void TiledPicture::loadPicture(const QString& path)
{
    m_pixmap = QPixmap();
    // In each direction the picture either fits and repeats whole, or only
    // its first box-length shows; so only that corner is decoded.
    m_tile = picture::readPicture(path, picture::Fit::Corner, contentsRect().size());
    if (!m_tile.isNull())
        m_pixmap = QPixmap::fromImage(m_tile);
    update();
}

void TiledPicture::paintEvent(QPaintEvent* event)
{
    const QRect inside = contentsRect();
    QPainter painter(this);
    painter.fillRect(inside, QColor(236, 236, 236));
    if (!m_pixmap.isNull())
        painter.drawTiledPixmap(inside, m_pixmap);
    painter.end();
    QFrame::paintEvent(event);
}
