/*
 * Decodes pictures sized for a box in device pixels and shows them in PictureBox, which paints the
 * image on white inside the rect displayRect gives for the picture's natural size. A picture
 * loaded from a file keeps its path and natural size, so a box that grows or moves to a denser
 * screen decodes it again at more pixels. setImage and clear drop the path, which ends those
 * reloads.
 */
#include "draw/PictureBox.h"

#include <QBuffer>
#include <QEvent>
#include <QPainter>

#include <cmath>

namespace picture {

QImage decode(const QByteArray& bytes, const QSize& boxSize, QSize* natural)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return readPicture(&buffer, Fit::Shown, boxSize, natural);
}

Decoded decodeFile(const QString& path, const QSize& boxSize)
{
    Decoded decoded{path, boxSize, QImage(), QSize()};
    decoded.image = readPicture(path, Fit::Shown, boxSize, &decoded.natural);
    // A failed decode leaves no natural size, so loadMoreIfWanted does not try the file again.
    if (decoded.image.isNull())
        decoded.natural = QSize();
    return decoded;
}

QImage loadForDisplay(const QString& path, const QSize& boxSize)
{
    return readPicture(path, Fit::Shown, boxSize);
}

QImage loadWhole(const QString& path)
{
    return readPicture(path, Fit::Natural);
}

QSize devicePixels(const QSize& size, qreal ratio)
{
    if (ratio <= 1.0)
        return size;
    // The 0.01 keeps a rounding error from adding a pixel: 100 × 1.25 stays 125, while 101 × 1.5 =
    // 151.5 becomes 152.
    return QSize(int(std::ceil(size.width() * ratio - 0.01)), int(std::ceil(size.height() * ratio - 0.01)));
}

} // namespace picture

PictureBox::PictureBox(QWidget* parent) : QWidget(parent)
{
    // Opaque painting is possible because paintEvent fills the whole box with white first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PictureBox::loadPicture(const QString& path)
{
    showDecoded(picture::decodeFile(path, decodeSize()));
}

QSize PictureBox::decodeSize() const
{
    return picture::devicePixels(size(), devicePixelRatioF());
}

void PictureBox::showDecoded(const picture::Decoded& decoded)
{
    m_path = decoded.path;
    m_image = decoded.image;
    m_naturalSize = decoded.image.isNull() ? QSize() : decoded.natural;
    update();
}

void PictureBox::setImage(const QImage& image)
{
    m_path.clear();
    m_image = image;
    m_naturalSize = image.size();
    update();
}

void PictureBox::clear()
{
    m_path.clear();
    m_image = QImage();
    m_naturalSize = QSize();
    update();
}

QRect PictureBox::pictureRect() const
{
    if (m_image.isNull())
        return QRect();
    // An invalid natural size falls back to the image's own size.
    return picture::displayRect(m_naturalSize.isValid() ? m_naturalSize : m_image.size(), size());
}

void PictureBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    const QRect target = pictureRect();
    if (target.isEmpty())
        return;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, m_image);
}

void PictureBox::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A box grown past the decoded size (zoom, full screen again) needs more
    // pixels of a large picture.
    loadMoreIfWanted();
}

bool PictureBox::event(QEvent* event)
{
    // So does a window dragged onto a screen of more device pixels.
    if (event->type() == QEvent::ScreenChangeInternal)
        loadMoreIfWanted();
    return QWidget::event(event);
}

void PictureBox::loadMoreIfWanted()
{
    if (m_path.isEmpty() || !m_naturalSize.isValid())
        return;
    const QSize wanted = picture::displayRect(m_naturalSize, decodeSize()).size();
    // Example: natural 4000×3000 in a box of 1600×1200 device pixels wants 1600×1200; an image
    // decoded at 800×600 is then loaded again.
    if (wanted.width() > m_image.width() || wanted.height() > m_image.height())
        loadPicture(m_path);
}
