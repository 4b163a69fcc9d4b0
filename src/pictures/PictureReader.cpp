#include "pictures/PictureReader.h"

#include "db/SystemFiles.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QTransform>
#include <QtEndian>

#include <cmath>

namespace picture {
namespace {
// A header claiming more pixels than this is taken as broken (the largest
// camera sensors stay well below it).
constexpr qint64 kMaxClaimedPixels = qint64(16384) * 16384;
// The most memory one decoded picture may take.
constexpr qint64 kMaxDecodeBytes = qint64(512) * 1024 * 1024;
// The checks look at the start of a file for its headers and at its end for
// an end marker; neither reads more than this, whatever the file's size.
constexpr qint64 kFirstHeadBytes = 64 * 1024;
constexpr qint64 kMaxHeadBytes = 4 * 1024 * 1024;
constexpr qint64 kTailChunk = 64 * 1024;
constexpr qint64 kMaxTailBytes = 1024 * 1024;
// The JPEG decoder takes its fast path only with a few kilobytes at hand: it
// is given an in-memory buffer's content at once but asks any other device
// for 4 KB at a time, which costs a photo some 7% more time. A file up to
// this size is therefore read in one go once its headers have passed the
// checks; a larger one is decoded from the file.
constexpr qint64 kReadAtOnceBytes = 32 * 1024 * 1024;

QByteArray readAt(QIODevice* device, qint64 pos, qint64 length)
{
    if (length <= 0 || !device->seek(pos))
        return QByteArray();
    return device->read(length);
}

// Whether pattern occurs at or after floor, looking back from the end of the
// device over at most kMaxTailBytes.
bool endsWith(QIODevice* device, qint64 size, QByteArrayView pattern, qint64 floor)
{
    const qint64 lowest = qMax(floor, size - kMaxTailBytes);
    qint64 end = size;
    while (end > lowest) {
        const qint64 start = qMax(lowest, end - kTailChunk);
        // Overlap the next chunk so a pattern across the seam is seen.
        const QByteArray chunk = readAt(device, start, qMin(size, end + pattern.size() - 1) - start);
        if (chunk.indexOf(pattern) >= 0)
            return true;
        end = start;
    }
    return false;
}

// What the markers of a JPEG say about decoding it.
struct JpegLayout {
    // The header ended inside the bytes looked at: more may tell.
    bool needMore = false;
    // Where the first scan's data begins; 0 without one.
    qint64 scanStart = 0;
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

// Walks the segments of head (the first bytes of a JPEG) up to the first
// scan header.
JpegLayout readJpegLayout(const QByteArray& head)
{
    JpegLayout layout;
    const auto* data = reinterpret_cast<const uchar*>(head.constData());
    const qsizetype size = head.size();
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
        if (isFrameMarker(marker) && !sawFrame) {
            if (pos + 10 > size)
                break;
            // Only the first frame header counts: the decoder refuses a second.
            sawFrame = true;
            progressive = marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE;
            layout.huffman = marker < 0xC8;
            const qint64 height = qFromBigEndian<quint16>(data + pos + 5);
            const qint64 width = qFromBigEndian<quint16>(data + pos + 7);
            const int count = data[pos + 9];
            if (pos + 10 + 3 * count > size)
                break;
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
            if (pos + 5 > size)
                break;
            const int scanComponents = data[pos + 4];
            layout.buffered = progressive || scanComponents < frameComponents;
            layout.scanStart = pos + 2 + length;
            return layout;
        }
        pos += 2 + length;
    }
    layout = JpegLayout();
    layout.needMore = true;
    return layout;
}

// Reads the JPEG's headers from as few first bytes as hold them. scanStart
// stays 0 when no scan begins within the bounded head.
JpegLayout jpegLayout(QIODevice* device, qint64 size, QByteArray* head)
{
    JpegLayout layout;
    for (qint64 length = kFirstHeadBytes;; length *= 4) {
        *head = readAt(device, 0, qMin(size, length));
        layout = readJpegLayout(*head);
        if (!layout.needMore || head->size() >= size || length >= kMaxHeadBytes)
            return layout;
    }
}

// Whether the scans of a JPEG end properly.
bool jpegComplete(QIODevice* device, qint64 size, const QByteArray& head, const JpegLayout& layout)
{
    if (layout.scanStart <= 0)
        return false;
    // Entropy-coded data never holds FF D9, so an end marker after the first
    // scan header means the scans ended properly (trailers after it are
    // allowed: a short picture followed by anything shows).
    const QByteArrayView end("\xFF\xD9", 2);
    if (head.indexOf(end, layout.scanStart) >= 0)
        return true;
    return endsWith(device, size, end, qMax<qint64>(layout.scanStart, head.size() - 1));
}

// An uncompressed BMP whose pixel rows do not all fit in the file was cut short.
bool bmpComplete(const QByteArray& head, qint64 fileSize)
{
    if (head.size() < 30)
        return false;
    const auto* data = reinterpret_cast<const uchar*>(head.constData());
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
        if (head.size() < 34)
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
        const qint64 dataBytes = fileSize - qint64(offset);
        return dataBytes > 0 && width * height <= dataBytes / 2 * 255;
    }
    if (compression != 0 && compression != 3) // let the decoder judge
        return true;
    const qint64 rowBytes = (width * bits + 31) / 32 * 4;
    return fileSize >= qint64(offset) + rowBytes * height;
}

// Whether a PNG's chunks are whole, from the header chunk to the end chunk.
// libpng allocates the full claimed length of an ancillary chunk (text,
// calibration, palettes) before it reads a byte of it: a 57-byte file
// claiming a gigabyte would cost a gigabyte and seconds of zeroing, at the
// first look at its size and again at the chunks after the image data. Only
// the chunk headers are read here, a window at a time; the checksums are left
// to libpng, since a chunk that fits its file costs no more than its bytes.
bool pngComplete(QIODevice* device, qint64 size)
{
    if (readAt(device, 0, 8) != QByteArrayView("\x89PNG\r\n\x1A\n", 8))
        return false;
    QByteArray window;
    qint64 windowStart = 0;
    bool first = true;
    for (qint64 pos = 8; pos + 12 <= size;) {
        if (pos + 8 > windowStart + window.size()) {
            windowStart = pos;
            window = readAt(device, pos, qMin(size - pos, kTailChunk));
            if (window.size() < 8)
                return false;
        }
        const auto* header = reinterpret_cast<const uchar*>(window.constData() + (pos - windowStart));
        const qint64 length = qFromBigEndian<quint32>(header);
        const QByteArrayView type(header + 4, 4);
        // The format's own bound, and what is left of the file for the data
        // and the checksum.
        if (length > 0x7FFFFFFF || length > size - pos - 12)
            return false;
        // Image data is streamed; a chunk libpng knows otherwise is read whole
        // into memory, beside the picture.
        if (type != "IDAT" && length > kMaxDecodeBytes)
            return false;
        if (first && (type != "IHDR" || length != 13))
            return false;
        first = false;
        if (type == "IEND")
            return true;
        pos += 12 + length;
    }
    return false;
}

bool isJpeg(const QByteArray& format)
{
    return format == "jpeg" || format == "jpg";
}

// What the file's own bytes say before the decoder is trusted with it.
struct Inspection {
    bool sound = false;
    JpegLayout jpeg;
};

Inspection inspect(QIODevice* device, qint64 size, const QByteArray& format)
{
    Inspection result;
    if (isJpeg(format)) {
        QByteArray head;
        result.jpeg = jpegLayout(device, size, &head);
        result.sound = jpegComplete(device, size, head, result.jpeg);
    } else if (format == "bmp") {
        result.sound = bmpComplete(readAt(device, 0, qMin(size, kFirstHeadBytes)), size);
    } else if (format == "png") {
        result.sound = pngComplete(device, size);
    } else {
        result.sound = true;
    }
    return result;
}

// The checks that need the size the decoder reads from the header.
bool fitsItsBytes(qint64 fileSize, const QByteArray& format, const QSize& size, const JpegLayout& jpeg)
{
    if (!isJpeg(format))
        return true;
    // Every 8x8 block of the brightness takes at least one bit, so a file
    // smaller than that cannot hold the pixels its header claims.
    if (fileSize < qint64(size.width()) * size.height() / 512)
        return false;
    // Read into whole-picture buffers, a file costs memory by its claim
    // rather than by its bytes; Huffman code spends at least a bit on every
    // block of every component, which a padded claim lacks.
    return !(jpeg.buffered && jpeg.huffman && fileSize * 8 < jpeg.blocks);
}

QSize shrunkToBudget(const QSize& size, qint64 budget)
{
    const qint64 bytes = qint64(size.width()) * size.height() * 4;
    if (bytes <= budget)
        return size;
    const double factor = std::sqrt(double(budget) / double(bytes));
    return QSize(qMax(1, int(size.width() * factor)), qMax(1, int(size.height() * factor)));
}

// How a picture's stored pixels are turned to show it: a photo says so in
// its EXIF orientation.
using Turn = QImageIOHandler::Transformations;

bool turnsSideways(Turn turn)
{
    return turn.testFlag(QImageIOHandler::TransformationRotate90);
}

// The part of the stored picture (of size stored) that shows as shown once
// turned. A turn mirrors first, then turns a quarter clockwise, which takes
// column x of the mirrored picture to row x and its row y to column
// (height - 1 - y).
QRect storedRect(const QRect& shown, const QSize& stored, Turn turn)
{
    QRect rect = shown;
    if (turnsSideways(turn))
        rect = QRect(shown.y(), stored.height() - shown.x() - shown.width(), shown.height(), shown.width());
    if (turn.testFlag(QImageIOHandler::TransformationMirror))
        rect.moveLeft(stored.width() - rect.x() - rect.width());
    if (turn.testFlag(QImageIOHandler::TransformationFlip))
        rect.moveTop(stored.height() - rect.y() - rect.height());
    return rect;
}

QImage turned(QImage image, Turn turn)
{
    const bool mirror = turn.testFlag(QImageIOHandler::TransformationMirror);
    const bool flip = turn.testFlag(QImageIOHandler::TransformationFlip);
    if (mirror || flip)
        image = std::move(image).mirrored(mirror, flip); // in place
    if (turnsSideways(turn))
        image = image.transformed(QTransform().rotate(90)); // exact: pixels are moved, not resampled
    return image;
}

// The checks every read passes before anything is decoded: a regular,
// random-access device whose format the readers know, whose headers are
// sound and whose claimed size fits its bytes. The format, or empty.
QByteArray passedFormat(QIODevice* device, Inspection* inspected = nullptr)
{
    if (!device || !device->isOpen() || device->isSequential())
        return QByteArray();
    const qint64 fileSize = device->size();
    if (fileSize <= 0 || !device->seek(0))
        return QByteArray();
    const QByteArray format = QImageReader::imageFormat(device);
    if (format.isEmpty())
        return QByteArray();
    const Inspection inspection = inspect(device, fileSize, format);
    if (!inspection.sound || !device->seek(0))
        return QByteArray();
    if (inspected)
        *inspected = inspection;
    return format;
}

// The size the picture's header claims, when believable for its bytes;
// empty otherwise.
QSize claimedSize(QImageReader& reader, qint64 fileSize, const Inspection& inspection)
{
    const QSize stored = reader.size();
    if (!stored.isValid() || stored.isEmpty() || qint64(stored.width()) * stored.height() > kMaxClaimedPixels ||
        !fitsItsBytes(fileSize, reader.format(), stored, inspection.jpeg))
        return QSize();
    return stored;
}

} // namespace

void setUpReader()
{
    // Room for one picture at the budget, which the checks in readPicture
    // keep every read within; Qt's default (128 MB) would refuse a full
    // decode of a phone photo.
    QImageReader::setAllocationLimit(int(kMaxDecodeBytes / (1024 * 1024) + 16));
}

QImage readPicture(const QString& path, Fit fit, const QSize& size, QSize* natural)
{
    QFile file;
    // A pipe or a device would block the caller or never end.
    if (sysfiles::openRegularFile(path, file) != sysfiles::Opened::File)
        return QImage();
    return readPicture(&file, fit, size, natural);
}

QImage readPicture(QIODevice* device, Fit fit, const QSize& size, QSize* natural)
{
    if (fit == Fit::Shown && size.isEmpty())
        fit = Fit::Natural;
    if (fit != Fit::Natural && size.isEmpty())
        return QImage();
    Inspection inspection;
    const QByteArray format = passedFormat(device, &inspection);
    if (format.isEmpty())
        return QImage();
    const qint64 fileSize = device->size();
    QBuffer atOnce;
    if (fileSize <= kReadAtOnceBytes && !qobject_cast<QBuffer*>(device)) {
        atOnce.setData(device->read(fileSize));
        if (atOnce.size() != fileSize || !atOnce.open(QIODevice::ReadOnly))
            return QImage();
        device = &atOnce;
    }

    QImageReader reader(device, format);
    // The decoder reduces and clips in the file's own coordinates, so the
    // picture is turned here, after it.
    reader.setAutoTransform(false);
    const QSize stored = claimedSize(reader, fileSize, inspection);
    if (stored.isEmpty())
        return QImage();
    const Turn turn = reader.transformation();
    const bool sideways = turnsSideways(turn);
    // Sizes of the file's pixels and of the picture as it shows (every size
    // below) are each other's transpose when it lies on its side.
    const auto swapped = [sideways](const QSize& s) { return sideways ? s.transposed() : s; };
    const QSize own = swapped(stored);
    // Qt's allocation limit covers the decoded picture, not the decoder's
    // own buffers; both share the budget.
    const qint64 bufferBytes = inspection.jpeg.bufferBytes();
    if (bufferBytes >= kMaxDecodeBytes)
        return QImage();
    qint64 budget = kMaxDecodeBytes - bufferBytes;
    // A quarter turn copies the decoded picture: both copies share it too.
    if (sideways)
        budget /= 2;
    const qint64 wholeBytes = qint64(own.width()) * own.height() * 4;

    QSize target = own;
    if (fit == Fit::Corner) {
        target = QRect(QPoint(0, 0), own).intersected(QRect(QPoint(0, 0), size)).size();
        // Without clipping in the decoder the whole picture is decoded first.
        if (!reader.supportsOption(QImageIOHandler::ClipRect) && wholeBytes > budget)
            return QImage();
        reader.setClipRect(storedRect(QRect(QPoint(0, 0), target), stored, turn));
    } else {
        if (fit == Fit::Stretched)
            target = size;
        else if (fit == Fit::Shown && (own.width() > size.width() || own.height() > size.height()))
            target = displayRect(own, size).size();
        target = shrunkToBudget(target, budget);
        const bool scaledDecode = target != own && reader.supportsOption(QImageIOHandler::ScaledSize);
        if (!scaledDecode && wholeBytes > budget)
            return QImage();
        if (scaledDecode)
            reader.setScaledSize(swapped(target));
    }

    const QSize decodeSize = swapped(target); // before the turn
    QImage image = reader.read();
    if (image.isNull())
        return QImage();
    if (image.size() != decodeSize)
        image = image.scaled(decodeSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    image = turned(std::move(image), turn);
    if (image.isNull())
        return QImage();
    if (natural)
        *natural = own;
    return image;
}

QByteArray checkedFormat(const QString& path)
{
    QFile file;
    if (sysfiles::openRegularFile(path, file) != sysfiles::Opened::File)
        return QByteArray();
    Inspection inspection;
    const QByteArray format = passedFormat(&file, &inspection);
    if (format.isEmpty())
        return QByteArray();
    QImageReader reader(&file, format);
    return claimedSize(reader, file.size(), inspection).isEmpty() ? QByteArray() : format;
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
