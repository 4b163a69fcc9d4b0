#include "draw/PictureBox.h"

#include "app/TextConventions.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QtEndian>

#include <cmath>
#include <mutex>

namespace picture {
namespace {
// A header claiming more pixels than this is taken as broken (the largest
// camera sensors stay well below it).
constexpr qint64 kMaxClaimedPixels = qint64(16384) * 16384;
// The most memory one decoded picture may take.
constexpr qint64 kMaxDecodeBytes = qint64(512) * 1024 * 1024;

// What the markers of a JPEG say about decoding it.
struct JpegLayout {
    // The scans end with an end marker; a file cut short has none.
    bool complete = false;
    // A progressive file, or one whose first scan lacks components, is read
    // into coefficient buffers of the whole picture before any line comes
    // out, whatever size it is decoded at.
    bool buffered = false;
    bool huffman = true; // not arithmetic-coded
    // 8x8 blocks of all components, as the decoder sizes its buffers.
    qint64 blocks = 0;

    qint64 bufferBytes() const { return buffered ? blocks * 64 * 2 : 0; } // 64 coefficients of 16 bits
};

bool isFrameMarker(uchar marker)
{
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

JpegLayout readJpegLayout(const QByteArray& bytes)
{
    JpegLayout layout;
    const auto* data = reinterpret_cast<const uchar*>(bytes.constData());
    const qsizetype size = bytes.size();
    bool sawFrame = false;
    bool progressive = false;
    int frameComponents = 0;
    qsizetype pos = 2; // after SOI
    while (pos + 4 <= size) {
        // The decoder skips stray bytes between segments (with a warning).
        if (data[pos] != 0xFF) {
            ++pos;
            continue;
        }
        const uchar marker = data[pos + 1];
        if (marker == 0xFF) { // fill byte
            ++pos;
            continue;
        }
        if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            pos += 2;
            continue;
        }
        const qsizetype length = qFromBigEndian<quint16>(data + pos + 2);
        if (isFrameMarker(marker) && !sawFrame && pos + 10 <= size) {
            // Only the first frame header counts: the decoder refuses a second.
            sawFrame = true;
            progressive = marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE;
            layout.huffman = marker < 0xC8;
            const qint64 height = qFromBigEndian<quint16>(data + pos + 5);
            const qint64 width = qFromBigEndian<quint16>(data + pos + 7);
            const int count = data[pos + 9];
            if (pos + 10 + 3 * count > size)
                return layout;
            int maxH = 1;
            int maxV = 1;
            for (int c = 0; c < count; ++c) {
                const uchar factors = data[pos + 11 + 3 * c];
                maxH = qMax(maxH, factors >> 4);
                maxV = qMax(maxV, factors & 0x0F);
            }
            // Each component's blocks, rounded up to whole units of its
            // sampling factors.
            for (int c = 0; c < count; ++c) {
                const uchar factors = data[pos + 11 + 3 * c];
                const qint64 h = qMax(1, factors >> 4);
                const qint64 v = qMax(1, factors & 0x0F);
                const qint64 across = (width * h + 8 * maxH - 1) / (8 * maxH);
                const qint64 down = (height * v + 8 * maxV - 1) / (8 * maxV);
                layout.blocks += (across + h - 1) / h * h * ((down + v - 1) / v * v);
            }
            frameComponents = count;
        }
        if (marker == 0xDA) { // start of scan
            const int scanComponents = pos + 4 < size ? data[pos + 4] : 0;
            layout.buffered = progressive || scanComponents < frameComponents;
            // Entropy-coded data never holds FF D9, so an end marker after
            // the first scan header means the scans ended properly (trailers
            // after it are allowed).
            layout.complete = bytes.lastIndexOf(QByteArrayView("\xFF\xD9", 2)) > pos;
            return layout;
        }
        pos += 2 + length;
    }
    return layout;
}

// An uncompressed BMP whose pixel rows do not all fit in the file was cut short.
bool bmpComplete(const QByteArray& bytes)
{
    if (bytes.size() < 30)
        return false;
    const auto* data = reinterpret_cast<const uchar*>(bytes.constData());
    const quint32 offset = qFromLittleEndian<quint32>(data + 10);
    const quint32 headerSize = qFromLittleEndian<quint32>(data + 14);
    qint64 width = 0;
    qint64 height = 0;
    int bits = 0;
    quint32 compression = 0;
    if (headerSize == 12) { // OS/2 core header
        width = qFromLittleEndian<quint16>(data + 18);
        height = qFromLittleEndian<quint16>(data + 20);
        bits = qFromLittleEndian<quint16>(data + 24);
    } else {
        if (bytes.size() < 34)
            return false;
        width = qFromLittleEndian<qint32>(data + 18);
        height = qAbs(qint64(qFromLittleEndian<qint32>(data + 22)));
        bits = qFromLittleEndian<quint16>(data + 28);
        compression = qFromLittleEndian<quint32>(data + 30);
    }
    if (compression == 1 || compression == 2) {
        // Run-length data: a run of at most 255 pixels takes two bytes. The
        // escapes that jump over pixels could leave any size blank in a few
        // bytes; a file that claims far more than its runs can cover is
        // taken as broken rather than decoded into a huge blank.
        const qint64 dataBytes = bytes.size() - qint64(offset);
        return dataBytes > 0 && width * height <= dataBytes / 2 * 255;
    }
    if (compression != 0 && compression != 3) // let the decoder judge
        return true;
    const qint64 rowBytes = (width * bits + 31) / 32 * 4;
    return bytes.size() >= qint64(offset) + rowBytes * height;
}

bool isJpeg(const QByteArray& format)
{
    return format == "jpeg" || format == "jpg";
}

bool looksComplete(const QByteArray& bytes, const QByteArray& format, const QSize& size, const JpegLayout& jpeg)
{
    if (isJpeg(format)) {
        // Every 8x8 block of the brightness takes at least one bit, so a
        // file smaller than that cannot hold the pixels its header claims.
        if (qint64(bytes.size()) < qint64(size.width()) * size.height() / 512)
            return false;
        // Read into whole-picture buffers, a file costs memory by its claim
        // rather than by its bytes; Huffman code spends at least a bit on
        // every block of every component, which a padded claim lacks.
        if (jpeg.buffered && jpeg.huffman && qint64(bytes.size()) * 8 < jpeg.blocks)
            return false;
        return jpeg.complete;
    }
    if (format == "bmp")
        return bmpComplete(bytes);
    if (format == "png")
        return bytes.lastIndexOf("IEND") > 8;
    return true;
}

QSize shrunkToBudget(const QSize& size, qint64 budget)
{
    const qint64 bytes = qint64(size.width()) * size.height() * 4;
    if (bytes <= budget)
        return size;
    const double factor = std::sqrt(double(budget) / double(bytes));
    return QSize(qMax(1, int(size.width() * factor)), qMax(1, int(size.height() * factor)));
}

// Qt's allocation limit is one setting for the whole process, read by every
// decode on every thread, so it is raised once, to the budget of one picture,
// and never lowered again; the guards in decode() keep each read within it.
void allowPictureBudget()
{
    static std::once_flag once;
    std::call_once(once, [] {
        const int megabytes = int(kMaxDecodeBytes / (1024 * 1024) + 16);
        if (QImageReader::allocationLimit() < megabytes)
            QImageReader::setAllocationLimit(megabytes);
    });
}
} // namespace

QImage decode(const QByteArray& bytes, const QSize& boxSize, QSize* natural)
{
    if (bytes.isEmpty())
        return QImage();
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(false);
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty() || qint64(size.width()) * size.height() > kMaxClaimedPixels)
        return QImage();
    const QByteArray format = reader.format();
    const JpegLayout jpeg = isJpeg(format) ? readJpegLayout(bytes) : JpegLayout();
    if (!looksComplete(bytes, format, size, jpeg))
        return QImage();
    // Qt's allocation limit covers the decoded picture, not the decoder's
    // own buffers; both share the budget.
    const qint64 bufferBytes = jpeg.bufferBytes();
    if (bufferBytes >= kMaxDecodeBytes)
        return QImage();

    QSize target = size;
    if (!boxSize.isEmpty() && (size.width() > boxSize.width() || size.height() > boxSize.height()))
        target = displayRect(size, boxSize).size();
    target = shrunkToBudget(target, kMaxDecodeBytes - bufferBytes);
    const bool scaledDecode = target != size && reader.supportsOption(QImageIOHandler::ScaledSize);
    if (!scaledDecode && qint64(size.width()) * size.height() * 4 > kMaxDecodeBytes)
        return QImage();
    if (scaledDecode)
        reader.setScaledSize(target);

    // A full decode of a phone photo passes Qt's default limit of 128 MB.
    allowPictureBudget();
    QImage image = reader.read();
    if (image.isNull())
        return QImage();
    if (image.size() != target)
        image = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (natural)
        *natural = size;
    return image;
}

Decoded decodeFile(const QString& path, const QSize& boxSize)
{
    Decoded decoded{path, boxSize, QImage(), QSize()};
    decoded.image = decode(text::readWholeFile(path), boxSize, &decoded.natural);
    if (decoded.image.isNull())
        decoded.natural = QSize();
    return decoded;
}

QImage loadForDisplay(const QString& path, const QSize& boxSize)
{
    return decode(text::readWholeFile(path), boxSize);
}

QImage loadWhole(const QString& path)
{
    return decode(text::readWholeFile(path), QSize());
}

QRect displayRect(const QSize& imageSize, const QSize& boxSize)
{
    if (imageSize.isEmpty() || boxSize.isEmpty())
        return QRect();
    qint64 w = imageSize.width();
    qint64 h = imageSize.height();
    if (w > boxSize.width() || h > boxSize.height()) {
        // Scale by the smaller ratio, in whole numbers so a side that should
        // fill the box exactly is not cut a pixel short by rounding.
        if (qint64(boxSize.width()) * h <= qint64(boxSize.height()) * w) {
            h = qMax<qint64>(1, h * boxSize.width() / w);
            w = boxSize.width();
        } else {
            w = qMax<qint64>(1, w * boxSize.height() / h);
            h = boxSize.height();
        }
    }
    return QRect(int((boxSize.width() - w) / 2), int((boxSize.height() - h) / 2), int(w), int(h));
}
} // namespace picture

PictureBox::PictureBox(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PictureBox::loadPicture(const QString& path)
{
    showDecoded(picture::decodeFile(path, size()));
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
    if (m_path.isEmpty() || !m_naturalSize.isValid())
        return;
    const QRect shown = picture::displayRect(m_naturalSize, size());
    if (shown.width() > m_image.width() || shown.height() > m_image.height())
        loadPicture(m_path);
}
