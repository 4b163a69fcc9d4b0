// The picture box: the display rule, large photos decoded at the size they
// are shown, and broken files that must show the white box.

#include "TestSupport.h"

#include "draw/PictureBox.h"

#include <QFile>
#include <QtTest>

#include <atomic>
#include <thread>

namespace {
// A small real JPEG whose frame header is patched to claim other dimensions.
QByteArray jpegClaiming(const QSize& claimed)
{
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    const qsizetype sof = bytes.indexOf(QByteArrayView("\xFF\xC0", 2));
    if (sof < 0)
        return QByteArray();
    bytes[sof + 5] = char(claimed.height() >> 8);
    bytes[sof + 6] = char(claimed.height() & 0xFF);
    bytes[sof + 7] = char(claimed.width() >> 8);
    bytes[sof + 8] = char(claimed.width() & 0xFF);
    return bytes;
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
    }

    QVERIFY(picture::loadForDisplay(path, QSize(1364, 730)).isNull());
    QVERIFY(picture::loadWhole(path).isNull());
    PictureBox box;
    box.resize(120, 80);
    box.loadPicture(path);
    QVERIFY(!box.naturalSize().isValid());
    QVERIFY(allWhite(box.grab().toImage()));
}

QTEST_MAIN(TestPictureBox)
#include "tst_picturebox.moc"
