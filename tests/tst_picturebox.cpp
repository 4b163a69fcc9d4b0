// The picture box: the display rule, large photos decoded at the size they
// are shown, and broken files that must show the white box.

#include "TestSupport.h"

#include "draw/PictureBox.h"

#include <QDataStream>
#include <QFile>
#include <QImageWriter>
#include <QtTest>

#include <atomic>
#include <thread>

namespace {
QByteArray jpegBytes(const QImage& image, bool progressive = false)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "JPG");
    writer.setProgressiveScanWrite(progressive);
    writer.write(image);
    return bytes;
}

// A small real JPEG whose frame header is patched to claim other dimensions,
// padded after its end marker to padTo bytes.
QByteArray jpegClaiming(const QSize& claimed, bool progressive = false, qsizetype padTo = 0)
{
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes = jpegBytes(image, progressive);
    const qsizetype sof = bytes.indexOf(QByteArrayView(progressive ? "\xFF\xC2" : "\xFF\xC0", 2));
    if (sof < 0)
        return QByteArray();
    bytes[sof + 5] = char(claimed.height() >> 8);
    bytes[sof + 6] = char(claimed.height() & 0xFF);
    bytes[sof + 7] = char(claimed.width() >> 8);
    bytes[sof + 8] = char(claimed.width() & 0xFF);
    if (bytes.size() < padTo)
        bytes.append(padTo - bytes.size(), '\0');
    return bytes;
}

// A run-length BMP (RLE8 or RLE4) with the palette red, white and the
// given run data.
QByteArray rleBmp(const QSize& claimed, int bits, const QByteArray& runs)
{
    const quint32 offset = 14 + 40 + 2 * 4;
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData("BM", 2);
    out << quint32(offset + runs.size()) << quint32(0) << offset;
    out << quint32(40) << qint32(claimed.width()) << qint32(claimed.height()) << quint16(1) << quint16(bits)
        << quint32(bits == 8 ? 1 : 2) << quint32(runs.size()) << quint32(2835) << quint32(2835) << quint32(2)
        << quint32(2);
    out << quint32(0x00FF0000) << quint32(0x00FFFFFF); // blue, green, red, unused
    out.writeRawData(runs.constData(), int(runs.size()));
    return bytes;
}

// 510x4 pixels, each row 255 of the first colour then 255 of the second.
QByteArray rleRows(int bits)
{
    const QByteArray row =
        bits == 8 ? QByteArray("\xFF\x00\xFF\x01\x00\x00", 6) : QByteArray("\xFF\x00\xFF\x11\x00\x00", 6);
    return row.repeated(4) + QByteArray("\x00\x01", 2);
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool allWhite(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != qRgb(255, 255, 255))
                return false;
    return true;
}
} // namespace

class TestPictureBox : public QObject {
    Q_OBJECT
private slots:
    void displayRule_data();
    void displayRule();
    void smallPictureAtNaturalSizeCentred();
    void largePhotoDecodedAtDisplaySize();
    void growingBoxDecodesMorePixels();
    void fullDecodesOnTwoThreads();
    void brokenFileShowsWhite_data();
    void brokenFileShowsWhite();
    void unusualButSoundFileShows_data();
    void unusualButSoundFileShows();
};

void TestPictureBox::displayRule_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QSize>("box");
    QTest::addColumn<QRect>("expected");
    QTest::newRow("fits: natural size, centred") << QSize(100, 50) << QSize(200, 100) << QRect(50, 25, 100, 50);
    QTest::newRow("exactly the box") << QSize(200, 100) << QSize(200, 100) << QRect(0, 0, 200, 100);
    QTest::newRow("too wide") << QSize(400, 100) << QSize(200, 100) << QRect(0, 25, 200, 50);
    QTest::newRow("too tall") << QSize(100, 400) << QSize(200, 100) << QRect(87, 0, 25, 100);
    QTest::newRow("photo on a 1366x768 viewer") << QSize(6000, 4000) << QSize(1364, 730) << QRect(134, 0, 1095, 730);
    QTest::newRow("ratio that rounds badly") << QSize(3000, 1000) << QSize(1364, 730) << QRect(0, 138, 1364, 454);
    QTest::newRow("a sliver keeps a pixel") << QSize(1000, 3) << QSize(100, 100) << QRect(0, 49, 100, 1);
    QTest::newRow("no picture") << QSize() << QSize(100, 100) << QRect();
}

void TestPictureBox::displayRule()
{
    QFETCH(QSize, picture);
    QFETCH(QSize, box);
    QFETCH(QRect, expected);
    QCOMPARE(picture::displayRect(picture, box), expected);
}

void TestPictureBox::smallPictureAtNaturalSizeCentred()
{
    TestRun run;
    const QString path = run.makePicture(QStringLiteral("a.bmp"), QSize(60, 40), Qt::red, "BMP");
    PictureBox box;
    box.resize(200, 100);
    box.loadPicture(path);
    QCOMPARE(box.pictureRect(), QRect(70, 30, 60, 40));
    const QImage shown = box.grab().toImage();
    QCOMPARE(QColor(shown.pixel(100, 50)), QColor(Qt::red));
    QCOMPARE(QColor(shown.pixel(5, 5)), QColor(Qt::white));
    QCOMPARE(QColor(shown.pixel(195, 95)), QColor(Qt::white));
}

void TestPictureBox::largePhotoDecodedAtDisplaySize()
{
    // A full decode of 8000x6000 needs 192 MB, past Qt's default limit.
    TestRun run;
    const QString path = run.makePicture(QStringLiteral("photo.jpg"), QSize(8000, 6000), Qt::darkGreen);
    const QImage shown = picture::loadForDisplay(path, QSize(1364, 730));
    QCOMPARE(shown.size(), QSize(973, 730));

    const QImage whole = picture::loadWhole(path);
    QCOMPARE(whole.size(), QSize(8000, 6000));

    PictureBox box;
    box.resize(1364, 730);
    box.loadPicture(path);
    QCOMPARE(box.naturalSize(), QSize(8000, 6000));
    QCOMPARE(box.pictureRect(), QRect(195, 0, 973, 730));
}

void TestPictureBox::growingBoxDecodesMorePixels()
{
    // The preview zooms by growing the box.
    TestRun run;
    const QString path = run.makePicture(QStringLiteral("wide.jpg"), QSize(2000, 1000));
    PictureBox box;
    box.resize(200, 100);
    box.show();
    box.loadPicture(path);
    QCOMPARE(box.image().size(), QSize(200, 100));
    box.resize(1000, 500);
    QCOMPARE(box.image().size(), QSize(1000, 500));
    box.resize(3000, 1500);
    QCOMPARE(box.image().size(), QSize(2000, 1000));
    QCOMPARE(box.pictureRect(), QRect(500, 250, 2000, 1000));
}

void TestPictureBox::fullDecodesOnTwoThreads()
{
    // Qt's allocation limit is one setting for the whole process: small
    // decodes on a worker (the preview's neighbours) must not take away what
    // a large one on the UI thread needs. 6000x6000 needs 144 MB, past Qt's
    // default limit.
    TestRun run;
    const QString large = run.makePicture(QStringLiteral("square.jpg"), QSize(6000, 6000), Qt::darkRed);
    const QByteArray small = readFile(run.makePicture(QStringLiteral("small.jpg"), QSize(16, 16)));
    std::atomic<bool> stop{false};
    std::atomic<int> smallFailed{0};
    std::thread worker([&] {
        while (!stop)
            smallFailed += picture::decode(small, QSize(8, 8)).isNull() ? 1 : 0;
    });
    int largeDecoded = 0;
    constexpr int kRounds = 8;
    for (int i = 0; i < kRounds; ++i)
        largeDecoded += picture::loadWhole(large).isNull() ? 0 : 1;
    stop = true;
    worker.join();
    QCOMPARE(largeDecoded, kRounds);
    QCOMPARE(smallFailed.load(), 0);
}

void TestPictureBox::brokenFileShowsWhite_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("missing") << QStringLiteral("missing");
    QTest::newRow("empty") << QStringLiteral("empty");
    QTest::newRow("not a picture") << QStringLiteral("text");
    QTest::newRow("truncated JPEG") << QStringLiteral("truncated jpeg");
    QTest::newRow("truncated BMP") << QStringLiteral("truncated bmp");
    QTest::newRow("claims 60000x60000") << QStringLiteral("absurd");
    QTest::newRow("claims 16000x16000 with a few bytes") << QStringLiteral("large claim");
    // Run-length escapes could leave the claimed size blank: 121 MB of it.
    QTest::newRow("RLE8 BMP claims 11000x11000 in 84 bytes") << QStringLiteral("rle claim");
    // A progressive JPEG is read into buffers of its whole claim, at any
    // decode size: padded past every bound of its bytes, it would take
    // three quarters of a gigabyte or more.
    QTest::newRow("progressive JPEG claims 16000x16000") << QStringLiteral("progressive claim");
    // Padded only to the brightness bound: too few bytes for its colour
    // blocks, yet enough to take 150 MB or more of buffers.
    QTest::newRow("progressive JPEG claims 8000x6000 in 94 KB") << QStringLiteral("progressive padded");
}

void TestPictureBox::brokenFileShowsWhite()
{
    QFETCH(QString, kind);
    TestRun run;
    const QString path = run.runDir() + QStringLiteral("broken.jpg");
    if (kind == QLatin1String("empty")) {
        writeFile(path, QByteArray());
    } else if (kind == QLatin1String("text")) {
        writeFile(path, "这不是图片\n");
    } else if (kind == QLatin1String("truncated jpeg")) {
        const QByteArray whole = readFile(run.makePicture(QStringLiteral("whole.jpg"), QSize(640, 480)));
        writeFile(path, whole.left(whole.size() * 2 / 3));
    } else if (kind == QLatin1String("truncated bmp")) {
        const QByteArray whole =
            readFile(run.makePicture(QStringLiteral("whole.bmp"), QSize(640, 480), Qt::blue, "BMP"));
        writeFile(path, whole.left(whole.size() / 2));
    } else if (kind == QLatin1String("absurd")) {
        writeFile(path, jpegClaiming(QSize(60000, 60000)));
    } else if (kind == QLatin1String("large claim")) {
        writeFile(path, jpegClaiming(QSize(16000, 16000)));
    } else if (kind == QLatin1String("rle claim")) {
        writeFile(path, rleBmp(QSize(11000, 11000), 8, QByteArray("\xFF\x00", 2).repeated(10) + "\x00\x01"));
    } else if (kind == QLatin1String("progressive claim")) {
        writeFile(path, jpegClaiming(QSize(16000, 16000), true, 16000 * 16000 / 64 * 3 / 8));
    } else if (kind == QLatin1String("progressive padded")) {
        writeFile(path, jpegClaiming(QSize(8000, 6000), true, 8000 * 6000 / 512));
    }

    QVERIFY(picture::loadForDisplay(path, QSize(1364, 730)).isNull());
    QVERIFY(picture::loadWhole(path).isNull());
    PictureBox box;
    box.resize(120, 80);
    box.loadPicture(path);
    QVERIFY(!box.naturalSize().isValid());
    QVERIFY(allWhite(box.grab().toImage()));
}

void TestPictureBox::unusualButSoundFileShows_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QSize>("natural");
    QTest::addColumn<QPoint>("redAt");
    QTest::addColumn<QPoint>("whiteAt");
    QTest::newRow("RLE8 BMP") << rleBmp(QSize(510, 4), 8, rleRows(8)) << QSize(510, 4) << QPoint(100, 2)
                              << QPoint(400, 2);
    QTest::newRow("RLE4 BMP") << rleBmp(QSize(510, 4), 4, rleRows(4)) << QSize(510, 4) << QPoint(100, 2)
                              << QPoint(400, 2);

    QImage halves(64, 48, QImage::Format_RGB32);
    halves.fill(Qt::white);
    for (int y = 0; y < 48; ++y)
        for (int x = 32; x < 64; ++x)
            halves.setPixel(x, y, qRgb(255, 0, 0));
    QTest::newRow("progressive JPEG") << jpegBytes(halves, true) << QSize(64, 48) << QPoint(48, 24) << QPoint(12, 24);
    // The decoder skips bytes that are not a marker between segments.
    QByteArray stray = jpegBytes(halves);
    const qsizetype afterApp0 = 4 + ((uchar(stray[4]) << 8) | uchar(stray[5]));
    stray.insert(afterApp0, QByteArray("\x00\x00", 2));
    QTest::newRow("JPEG with stray bytes between segments")
        << stray << QSize(64, 48) << QPoint(48, 24) << QPoint(12, 24);
}

void TestPictureBox::unusualButSoundFileShows()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QSize, natural);
    QFETCH(QPoint, redAt);
    QFETCH(QPoint, whiteAt);
    QSize decodedNatural;
    const QImage image = picture::decode(bytes, QSize(1364, 730), &decodedNatural);
    QCOMPARE(decodedNatural, natural);
    QCOMPARE(image.size(), natural);
    const QColor red = image.pixelColor(redAt);
    QVERIFY2(red.red() > 200 && red.green() < 60 && red.blue() < 60, qPrintable(red.name()));
    QVERIFY2(image.pixelColor(whiteAt).lightness() > 230, qPrintable(image.pixelColor(whiteAt).name()));
}

QTEST_MAIN(TestPictureBox)
#include "tst_picturebox.moc"
