#include "draw/PictureBox.h"

#include <QImageReader>
#include <QPainter>

namespace picture {
namespace {
// Anything claiming more pixels than this is treated as broken.
constexpr qint64 kMaxPixels = qint64(30000) * 30000;

QImage decode(const QString& path, const QSize& boxSize, QSize* natural)
{
    if (path.isEmpty())
        return QImage();
    QImageReader reader(path);
    reader.setAutoTransform(false);
    reader.setDecideFormatFromContent(true);
    const QSize size = reader.size();
    if (!size.isValid() || qint64(size.width()) * size.height() > kMaxPixels)
        return QImage();
    if (natural)
        *natural = size;
    QSize target = size;
    if (boxSize.isValid() && !boxSize.isEmpty()
        && (size.width() > boxSize.width() || size.height() > boxSize.height())) {
        target = displayRect(size, boxSize).size();
        // Decoding directly at display size keeps memory and time small.
        if (reader.supportsOption(QImageIOHandler::ScaledSize))
            reader.setScaledSize(target);
    }
    const qint64 bytes = qint64(reader.scaledSize().isValid() ? reader.scaledSize().width() : size.width())
        * (reader.scaledSize().isValid() ? reader.scaledSize().height() : size.height()) * 4;
    // Qt refuses images over 128 MB by default; a phone photo needs more.
    QImageReader::setAllocationLimit(int(qMax<qint64>(256, bytes / (1024 * 1024) + 16)));
    QImage image = reader.read();
    if (image.isNull())
        return QImage();
    if (image.size() != target && boxSize.isValid() && !boxSize.isEmpty()
        && (image.width() > target.width() || image.height() > target.height()))
        image = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}
} // namespace

QImage loadForDisplay(const QString& path, const QSize& boxSize)
{
    return decode(path, boxSize, nullptr);
}

QImage loadWhole(const QString& path)
{
    return decode(path, QSize(), nullptr);
}

QRect displayRect(const QSize& imageSize, const QSize& boxSize)
{
    if (imageSize.isEmpty() || boxSize.isEmpty())
        return QRect();
    int w = imageSize.width();
    int h = imageSize.height();
    if (w > boxSize.width() || h > boxSize.height()) {
        const double ratio = qMin(double(boxSize.width()) / w, double(boxSize.height()) / h);
        w = qMax(1, int(w * ratio));
        h = qMax(1, int(h * ratio));
    }
    return QRect((boxSize.width() - w) / 2, (boxSize.height() - h) / 2, w, h);
}
} // namespace picture

PictureBox::PictureBox(QWidget* parent)
    : QWidget(parent)
{
    setAutoFillBackground(false);
}

void PictureBox::loadPicture(const QString& path)
{
    m_path = path;
    m_naturalSize = QSize();
    m_image = picture::decode(path, size(), &m_naturalSize);
    if (m_image.isNull())
        m_naturalSize = QSize();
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

void PictureBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    if (m_image.isNull())
        return;
    const QSize shown = m_naturalSize.isValid() ? m_naturalSize : m_image.size();
    const QRect target = picture::displayRect(shown, size());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, m_image);
}

void PictureBox::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A box grown past the decoded size (zoom) needs more pixels of a large picture.
    if (!m_path.isEmpty() && m_naturalSize.isValid()
        && (m_image.width() < qMin(width(), m_naturalSize.width())
            || m_image.height() < qMin(height(), m_naturalSize.height())))
        loadPicture(m_path);
}
