// The picture box: the display rule, large photos decoded at the size they
// are shown, and broken files that must show the white box.

#include "TestSupport.h"

#include "draw/PictureBox.h"

#include <QFile>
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
    void pictureBeforeLongTrailerShows();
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
    QVERIFY(allWhite(box.grab().toImage()));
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

QTEST_MAIN(TestPictureBox)
#include "tst_picturebox.moc"
