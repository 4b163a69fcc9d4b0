// The picture box: the display rule, large photos decoded at the size they
// are shown, and broken files that must show the white box.

#include "TestSupport.h"

#include "pictures/PictureBox.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QtEndian>
#include <QtTest>

#include <atomic>
#include <thread>

namespace {
// 510x4 pixels, each row 255 of the first colour then 255 of the second.
QByteArray rleRows(int bits)
{
    const QByteArray row =
        bits == 8 ? QByteArray("\xFF\x00\xFF\x01\x00\x00", 6) : QByteArray("\xFF\x00\xFF\x11\x00\x00", 6);
    return row.repeated(4) + QByteArray("\x00\x01", 2);
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A picture as it should show, 64x48: a black band along its top edge and
// a red square at its left, below the band, so any turn or mirror shows.
QImage uprightSample()
{
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            if (y < 16)
                image.setPixel(x, y, qRgb(0, 0, 0));
            else if (y < 32 && x < 16)
                image.setPixel(x, y, qRgb(255, 0, 0));
    return image;
}

// What is wrong with shown, which should be uprightSample() scaled to its
// size, or its top left corner when cropped; empty when nothing is.
QString uprightFlaw(const QImage& shown, bool cropped)
{
    struct Probe {
        QPoint at; // in the sample
        const char* expected;
    };
    const Probe probes[] = {{{32, 8}, "black"}, {{32, 40}, "white"}, {{8, 24}, "red"}, {{56, 24}, "white"}};
    for (const Probe& probe : probes) {
        const QPoint at =
            cropped ? probe.at : QPoint(probe.at.x() * shown.width() / 64, probe.at.y() * shown.height() / 48);
        if (!shown.rect().contains(at))
            continue;
        const QColor colour = shown.pixelColor(at);
        const QString seen = colour.lightness() < 80                                             ? "black"
                             : colour.red() > 170 && colour.green() < 100 && colour.blue() < 100 ? "red"
                             : colour.lightness() > 180                                          ? "white"
                                                                                                 : colour.name();
        if (seen != QLatin1String(probe.expected))
            return QStringLiteral("(%1,%2) of the sample is %3, not %4")
                .arg(probe.at.x())
                .arg(probe.at.y())
                .arg(seen, QLatin1String(probe.expected));
    }
    return QString();
}

quint32 crc32(QByteArrayView bytes)
{
    quint32 crc = 0xFFFFFFFF;
    for (const char byte : bytes) {
        crc ^= uchar(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
    }
    return ~crc;
}

// A PNG chunk with a right checksum; claimed replaces the length it states.
QByteArray pngChunk(const char* type, const QByteArray& data, qint64 claimed = -1)
{
    char word[4];
    qToBigEndian<quint32>(quint32(claimed < 0 ? data.size() : claimed), word);
    const QByteArray body = QByteArray(type, 4) + data;
    QByteArray chunk = QByteArray(word, 4) + body;
    qToBigEndian<quint32>(crc32(body), word);
    return chunk + QByteArray(word, 4);
}

const QByteArray kPngSignature("\x89PNG\r\n\x1A\n", 8);

// A 1x1 grey PNG's header chunk.
QByteArray pngHeader()
{
    return pngChunk("IHDR", QByteArray("\x00\x00\x00\x01\x00\x00\x00\x01\x08\x00\x00\x00\x00", 13));
}

// image as an uncompressed PNG, so its image data is as large as its pixels.
QByteArray pngBytes(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG", 100);
    return bytes;
}

// The chunks of a PNG, after its signature.
QList<QByteArray> pngChunks(const QByteArray& png)
{
    QList<QByteArray> chunks;
    for (qsizetype pos = 8; pos + 12 <= png.size();) {
        const qsizetype length = qFromBigEndian<quint32>(png.constData() + pos);
        chunks.append(png.mid(pos, 12 + length));
        pos += 12 + length;
    }
    return chunks;
}

// image as a PNG whose chunks are rearranged by change.
template <class Change> QByteArray pngWith(const QImage& image, Change change)
{
    QList<QByteArray> chunks = pngChunks(pngBytes(image));
    change(chunks);
    return kPngSignature + chunks.join();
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
    void photoShowsUpright_data();
    void photoShowsUpright();
    void phonePhotoTurnedAtReducedSize();
    void brokenFileShowsWhite_data();
    void brokenFileShowsWhite();
    void unusualButSoundFileShows_data();
    void unusualButSoundFileShows();
    void pictureBeforeLongTrailerShows();
    void unshownPictureSaysWhy_data();
    void unshownPictureSaysWhy();
    void pngChunkClaimingMoreThanItsFileRefused_data();
    void pngChunkClaimingMoreThanItsFileRefused();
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

void TestPictureBox::photoShowsUpright_data()
{
    QTest::addColumn<int>("orientation");
    const char* names[] = {"1: as stored",         "2: mirrored",           "3: half turn",
                           "4: flipped",           "5: mirrored, sideways", "6: quarter turn clockwise",
                           "7: flipped, sideways", "8: quarter turn back"};
    for (int orientation = 1; orientation <= 8; ++orientation)
        QTest::newRow(names[orientation - 1]) << orientation;
}

void TestPictureBox::photoShowsUpright()
{
    // Every reading of a picture turns it: the viewer's and the preview's
    // display rule, the background window's stretch and the Settings
    // page's corner; sizes are of the turned picture.
    QFETCH(int, orientation);
    QBuffer file;
    file.setData(withOrientation(jpegBytes(storedFor(uprightSample(), orientation)), orientation));
    QVERIFY(file.open(QIODevice::ReadOnly));

    struct Reading {
        const char* what;
        picture::Fit fit;
        QSize size;
        QSize expected;
    };
    const Reading readings[] = {
        {"natural size", picture::Fit::Natural, QSize(), QSize(64, 48)},
        {"fits the box", picture::Fit::Shown, QSize(200, 200), QSize(64, 48)},
        {"shrunk to a square box", picture::Fit::Shown, QSize(32, 32), QSize(32, 24)},
        {"stretched", picture::Fit::Stretched, QSize(32, 96), QSize(32, 96)},
        {"top left corner", picture::Fit::Corner, QSize(48, 40), QSize(48, 40)},
    };
    for (const Reading& reading : readings) {
        QSize natural;
        const QImage image = picture::readPicture(&file, reading.fit, reading.size, &natural);
        QVERIFY2(image.size() == reading.expected, reading.what);
        QVERIFY2(natural == QSize(64, 48), reading.what);
        const QString flaw = uprightFlaw(image, reading.fit == picture::Fit::Corner);
        QVERIFY2(flaw.isEmpty(), qPrintable(QString::fromLatin1(reading.what) + QStringLiteral(": ") + flaw));
    }
}

void TestPictureBox::phonePhotoTurnedAtReducedSize()
{
    // A portrait page photographed upright: stored 4000x3000 on its side.
    TestRun run;
    const QString path = run.runDir() + QStringLiteral("phone.jpg");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    const QImage upright = uprightSample().scaled(3000, 4000);
    file.write(withOrientation(jpegBytes(storedFor(upright, 6)), 6));
    file.close();

    PictureBox box;
    box.resize(1364, 730);
    box.loadPicture(path);
    QCOMPARE(box.naturalSize(), QSize(3000, 4000));
    QCOMPARE(box.image().size(), QSize(547, 730));
    QCOMPARE(box.pictureRect(), QRect(408, 0, 547, 730));
    const QString flaw = uprightFlaw(box.image(), false);
    QVERIFY2(flaw.isEmpty(), qPrintable(flaw));
}

void TestPictureBox::brokenFileShowsWhite_data()
{
    addHostilePictureRows();
}

void TestPictureBox::brokenFileShowsWhite()
{
    QFETCH(QString, kind);
    TestRun run;
    HostilePicture file(kind, run.runDir());
    const PeakMemory memory;
    QVERIFY(picture::loadForDisplay(file.path(), QSize(1364, 730)).isNull());
    QVERIFY(picture::loadWhole(file.path()).isNull());
    PictureBox box;
    box.resize(120, 80);
    box.loadPicture(file.path());
    QVERIFY(!box.naturalSize().isValid());
    // No part of the file is drawn: only the white box and its notice.
    QVERIFY(box.pictureRect().isEmpty());
    QVERIFY(!box.notice().isEmpty());
    box.grab();
    QVERIFY(!file.readerWasStuck());
    QVERIFY2(memory.riseMB() < kRefusedPictureMB, qPrintable(QString::number(memory.riseMB())));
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

    // Sound PNGs whose chunks the checks must walk past: text larger than a
    // window of the walk, animation chunks, chunks after the image data, and
    // image data in many chunks with headers across the walk's windows (some
    // 150 KB of it, the pixels stored uncompressed).
    QImage wide(256, 192, QImage::Format_RGB32);
    wide.fill(Qt::white);
    for (int y = 0; y < 192; ++y)
        for (int x = 128; x < 256; ++x)
            wide.setPixel(x, y, qRgb(255, 0, 0));
    const auto beforeData = [](QList<QByteArray>& chunks, const QByteArray& chunk) { chunks.insert(1, chunk); };
    QTest::newRow("PNG with 2 MB of text before its image data") << pngWith(halves, [&](QList<QByteArray>& chunks) {
        beforeData(chunks,
                   pngChunk("iTXt", QByteArray("XML:com.adobe.xmp\0\0\0\0\0", 22) + QByteArray(2 * 1024 * 1024, 'x')));
    }) << QSize(64, 48) << QPoint(48, 24) << QPoint(12, 24);
    QTest::newRow("animated PNG") << pngWith(
                                         halves,
                                         [&](QList<QByteArray>& chunks) {
                                             beforeData(chunks, pngChunk("fcTL", QByteArray(26, '\0')));
                                             beforeData(chunks, pngChunk("acTL", QByteArray("\0\0\0\2\0\0\0\0", 8)));
                                             chunks.insert(chunks.size() - 1, pngChunk("fcTL", QByteArray(26, '\0')));
                                             chunks.insert(chunks.size() - 1, pngChunk("fdAT", QByteArray(300, '\1')));
                                         })
                                  << QSize(64, 48) << QPoint(48, 24) << QPoint(12, 24);
    QTest::newRow("PNG with text after its image data") << pngWith(halves, [](QList<QByteArray>& chunks) {
        chunks.insert(chunks.size() - 1, pngChunk("tEXt", "Comment\0" + QByteArray(100000, 'x')));
    }) << QSize(64, 48) << QPoint(48, 24) << QPoint(12, 24);
    QTest::newRow("PNG with its image data in 1000-byte chunks") << pngWith(wide, [](QList<QByteArray>& chunks) {
        QByteArray data;
        QList<QByteArray> others;
        for (const QByteArray& chunk : chunks)
            if (chunk.mid(4, 4) == "IDAT")
                data += chunk.mid(8, chunk.size() - 12);
            else
                others.append(chunk);
        const QByteArray end = others.takeLast();
        for (qsizetype pos = 0; pos < data.size(); pos += 1000)
            others.append(pngChunk("IDAT", data.mid(pos, 1000)));
        others.append(end);
        chunks = others;
    }) << QSize(256, 192) << QPoint(200, 100) << QPoint(50, 100);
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

void TestPictureBox::pictureBeforeLongTrailerShows()
{
    // Trailers after the end marker are allowed; a gigabyte of them (a hole)
    // is neither read into memory nor scanned.
    TestRun run;
    const QString path = run.makePicture(QStringLiteral("trailer.jpg"), QSize(64, 48), Qt::red);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.resize(qint64(1) << 30));
    file.close();
    const PeakMemory memory;
    PictureBox box;
    box.resize(200, 100);
    box.loadPicture(path);
    QCOMPARE(box.naturalSize(), QSize(64, 48));
    QVERIFY2(memory.riseMB() < kRefusedPictureMB, qPrintable(QString::number(memory.riseMB())));
}

void TestPictureBox::unshownPictureSaysWhy_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("said"); // before the path; empty for no notice
    QTest::newRow("missing") << QStringLiteral("missing") << QStringLiteral("找不到题目图片：");
    QTest::newRow("not a picture") << QStringLiteral("text") << QStringLiteral("无法读取题目图片：");
    QTest::newRow("truncated JPEG") << QStringLiteral("truncated jpeg") << QStringLiteral("无法读取题目图片：");
    QTest::newRow("a sound picture") << QStringLiteral("sound") << QString();
}

void TestPictureBox::unshownPictureSaysWhy()
{
    QFETCH(QString, kind);
    QFETCH(QString, said);
    TestRun run;
    HostilePicture broken(kind, run.runDir());
    const QString path = kind == QLatin1String("sound")
                             ? run.makePicture(QStringLiteral("sound.png"), QSize(40, 30), Qt::blue, "PNG")
                             : broken.path();
    PictureBox box;
    box.resize(400, 300);
    box.loadPicture(path);
    const QImage shown = box.grab().toImage();
    if (said.isEmpty()) {
        QVERIFY2(box.notice().isEmpty(), qPrintable(box.notice()));
        QCOMPARE(QColor(shown.pixel(200, 150)), QColor(Qt::blue));
        return;
    }
    QCOMPARE(box.notice(), said + QDir::toNativeSeparators(path));
    // Grey text on the white box.
    bool grey = false;
    for (int y = 0; y < shown.height() && !grey; ++y)
        for (int x = 0; x < shown.width() && !grey; ++x) {
            const QColor colour = shown.pixelColor(x, y);
            grey = colour.lightness() < 200 && colour.saturation() < 30;
        }
    QVERIFY(grey);
    // Cleared with the picture.
    box.clear();
    QVERIFY(box.notice().isEmpty());
    QVERIFY(allWhite(box.grab().toImage()));
}

void TestPictureBox::pngChunkClaimingMoreThanItsFileRefused_data()
{
    // libpng allocates and zeroes what such a chunk claims before it finds
    // the file ends: a gigabyte from 57 bytes, already to tell the size.
    QTest::addColumn<QByteArray>("bytes");
    for (const char* type : {"iTXt", "tEXt", "zTXt", "pCAL", "sCAL", "sPLT"})
        QTest::newRow(qPrintable(QStringLiteral("%1 claims 1 GB in 57 bytes").arg(QLatin1String(type))))
            << kPngSignature + pngHeader() + pngChunk(type, QByteArray(), 0x3FFFFFFF) + pngChunk("IEND", QByteArray());
    // After the image data the claim costs the same when the picture is read.
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::red);
    QTest::newRow("text claiming 1 GB after the image data") << pngWith(image, [](QList<QByteArray>& chunks) {
        chunks.insert(chunks.size() - 1, pngChunk("tEXt", QByteArray(), 0x3FFFFFFF));
    });
}

void TestPictureBox::pngChunkClaimingMoreThanItsFileRefused()
{
    QFETCH(QByteArray, bytes);
    TestRun run;
    const QString path = run.runDir() + QStringLiteral("claim.png");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
    file.close();
    const PeakMemory memory;
    QVERIFY(picture::loadForDisplay(path, QSize(1364, 730)).isNull());
    QVERIFY(picture::loadWhole(path).isNull());
    QVERIFY(picture::decode(bytes, QSize(1364, 730)).isNull());
    QVERIFY2(memory.riseMB() < kRefusedPictureMB, qPrintable(QString::number(memory.riseMB())));
}

QTEST_MAIN(TestPictureBox)
#include "tst_picturebox.moc"
