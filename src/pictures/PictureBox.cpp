#include "pictures/PictureBox.h"

#include <QBuffer>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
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
    if (decoded.image.isNull()) {
        decoded.natural = QSize();
        decoded.missing = !QFileInfo::exists(path);
    }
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
    return QSize(int(std::ceil(size.width() * ratio - 0.01)), int(std::ceil(size.height() * ratio - 0.01)));
}

} // namespace picture

namespace {
// The notice's text size and colour: readable, yet plainly not the question.
constexpr int kNoticePixels = 14;
const QColor kNoticeColour(0x80, 0x80, 0x80);

QString noticeFor(const picture::Decoded& decoded)
{
    if (!decoded.image.isNull() || decoded.path.isEmpty())
        return QString();
    const QString path = QDir::toNativeSeparators(decoded.path);
    return (decoded.missing ? QStringLiteral("找不到题目图片：") : QStringLiteral("无法读取题目图片：")) + path;
}

// Draws text centred in area: what went wrong on one line, the path below it
// wrapped anywhere (a path has no spaces). When that takes more lines than
// area holds, the path is cut in its middle instead, so both its start and
// the file's name stay in view.
void drawNotice(QPainter& painter, const QRect& area, const QString& text)
{
    const qsizetype colon = text.indexOf(QChar(0xFF1A)) + 1;
    const QString what = text.left(colon);
    const QString path = text.mid(colon);
    const QString wrapped = what + QLatin1Char('\n') + path;
    const QFontMetrics metrics(painter.font());
    const int flags = Qt::AlignCenter | Qt::TextWrapAnywhere;
    if (area.contains(metrics.boundingRect(area, flags, wrapped)))
        painter.drawText(area, flags, wrapped);
    else
        painter.drawText(area, Qt::AlignCenter,
                         what + QLatin1Char('\n') + metrics.elidedText(path, Qt::ElideMiddle, area.width()));
}
} // namespace

PictureBox::PictureBox(QWidget* parent) : QWidget(parent)
{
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
    m_notice = noticeFor(decoded);
    update();
}

void PictureBox::setImage(const QImage& image)
{
    m_path.clear();
    m_image = image;
    m_naturalSize = image.size();
    m_notice.clear();
    update();
}

void PictureBox::clear()
{
    m_path.clear();
    m_image = QImage();
    m_naturalSize = QSize();
    m_notice.clear();
    update();
}

QRect PictureBox::pictureRect() const
{
    if (m_image.isNull())
        return QRect();
    return picture::displayRect(m_naturalSize.isValid() ? m_naturalSize : m_image.size(), size());
}

void PictureBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    if (!m_notice.isEmpty()) {
        QFont small = font();
        small.setPixelSize(kNoticePixels);
        painter.setFont(small);
        painter.setPen(kNoticeColour);
        drawNotice(painter, rect().adjusted(kNoticePixels, kNoticePixels, -kNoticePixels, -kNoticePixels), m_notice);
        return;
    }
    const QRect target = pictureRect();
    if (target.isEmpty())
        return;
    // Under moving fingers the quick scaling keeps up with them; the
    // picture is drawn smoothly again when they lift.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, !m_decodingHeld);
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

void PictureBox::holdDecoding(bool hold)
{
    if (hold == m_decodingHeld)
        return;
    m_decodingHeld = hold;
    if (!hold) {
        loadMoreIfWanted();
        update(); // drawn smoothly again
    }
}

void PictureBox::loadMoreIfWanted()
{
    if (m_decodingHeld || m_path.isEmpty() || !m_naturalSize.isValid())
        return;
    const QSize wanted = picture::displayRect(m_naturalSize, decodeSize()).size();
    if (wanted.width() > m_image.width() || wanted.height() > m_image.height())
        loadPicture(m_path);
}
