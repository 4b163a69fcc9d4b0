/*
 * Helpers shared by the tests: a run folder and database for each test, direct SQLite access to
 * that database, and makers of pictures both ordinary and malformed. TestRun resets appState and
 * the dialog seams when built, and closes the session and removes the clock when destroyed, so
 * each test starts alike. The JPEG and BMP builders write headers by hand, so a file can claim a
 * size its bytes do not hold. HostilePicture picks one of them by the row's kind. PipeInPlace and
 * PeakMemory report what a reader did while a test ran.
 */
#include "TestSupport.h"

#include "base/AppState.h"
#include "base/Screens.h"
#include "db/Database.h"
#include "pictures/PictureReader.h"
#include "seams/Clock.h"
#include "seams/Dialogs.h"
#include "shell/MainWindow.h"

#include <QApplication>
#include <QBuffer>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

namespace {
// Every test process reads pictures as the program does, with the reader set
// up as the application is created, before any test has run.
void setUpPictureReader()
{
    picture::setUpReader();
}

// The user's own settings (the screen chosen for the class) are never
// touched by a test: each test process keeps them in a folder of its own.
void keepUserSettingsAside()
{
    // Static, so the folder lasts until the process ends and is removed then; each process gets a
    // new one.
    static QTemporaryDir folder;
    screens::setSettingsFolder(folder.path());
}
} // namespace
// Qt calls each registered function as the application object is constructed, so both run before
// any test.
Q_COREAPP_STARTUP_FUNCTION(setUpPictureReader)
Q_COREAPP_STARTUP_FUNCTION(keepUserSettingsAside)

TestRun::TestRun(bool writeDatabase)
{
    // The run folder is set first; the session path below is read from appState only after this
    // call.
    setRunDirectory(m_dir.path());
    db::setSessionPath(appState().dbPath);
    // One process runs many test functions, so fields an earlier test changed are put back here.
    appState().returnPage = 0;
    appState().onHome = false;
    appState().imageToShow.clear();
    appState().config = Config();
    dialogs::setScripted(true);
    dialogs::clearShownMessages();
    db::clearHeld();
    // Without writeDatabase, no database file is written here.
    if (writeDatabase)
        db::writeDatabaseTemplate(dbPath());
}

TestRun::~TestRun()
{
    // Closes whatever the session holds, then removes any clock a test installed.
    db::closeAll();
    Clock::install(nullptr);
}

QString TestRun::runDir() const
{
    return appState().runDir;
}

QString TestRun::dbPath() const
{
    return appState().dbPath;
}

std::unique_ptr<MainWindow> TestRun::makeWindow(bool startUp)
{
    auto window = std::make_unique<MainWindow>();
    if (startUp)
        window->startUp();
    // The program builds the pages right after the first frame; tests that
    // look controls up by name need them at once.
    window->bankPage();
    return window;
}

namespace {
// One connection for each call, opened read-write without creating a file and closed when the
// helper returns, so nothing stays open between calls.
struct Handle {
    sqlite3* db = nullptr;
    explicit Handle(const QString& path)
    {
        sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    }
    ~Handle() { sqlite3_close(db); }
};
} // namespace

bool TestRun::exec(const QString& sql)
{
    Handle h(dbPath());
    // False when the connection or any statement fails. sqlite3_exec runs each statement in sql in
    // turn and stops at the first error.
    return h.db && sqlite3_exec(h.db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

QList<QStringList> TestRun::rows(const QString& sql)
{
    QList<QStringList> result;
    Handle h(dbPath());
    sqlite3_stmt* stmt = nullptr;
    // Only the first statement of sql is prepared. A query that does not prepare gives an empty
    // list, the same as one with no rows.
    if (!h.db || sqlite3_prepare_v2(h.db, sql.toUtf8().constData(), -1, &stmt, nullptr) != SQLITE_OK)
        return result;
    // Stepping stops at the first result that is not a row, so an error midway returns the rows
    // read so far.
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        QStringList row;
        for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
            // NULL is written as <NULL> so it can be told from empty text.
            if (sqlite3_column_type(stmt, i) == SQLITE_NULL)
                row << QStringLiteral("<NULL>");
            else
                row << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, i)));
        }
        result << row;
    }
    sqlite3_finalize(stmt);
    return result;
}

QString TestRun::value(const QString& sql)
{
    const QList<QStringList> r = rows(sql);
    // The first column of the first row, or an empty string when there is no row or the row has no
    // column.
    return r.isEmpty() || r.first().isEmpty() ? QString() : r.first().first();
}

QString TestRun::makePicture(const QString& path, const QSize& size, const QColor& colour, const char* format)
{
    // A relative path is taken inside the run folder. Its parent folders are made first so that
    // save can create the file.
    const QString full = QDir::isAbsolutePath(path) ? path : QDir(m_dir.path()).filePath(path);
    QDir().mkpath(QFileInfo(full).absolutePath());
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    image.save(full, format);
    return QDir::toNativeSeparators(full);
}

DatabaseHolder::DatabaseHolder(const QString& path, const char* mode)
{
    if (sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        return;
    // mode follows BEGIN as given; "EXCLUSIVE", for example, gives BEGIN EXCLUSIVE.
    const QByteArray begin = QByteArray("BEGIN ") + mode;
    // The lock is taken for real: a select makes an exclusive one stick.
    m_holding = sqlite3_exec(m_db, begin.constData(), nullptr, nullptr, nullptr) == SQLITE_OK &&
                sqlite3_exec(m_db, "select count(*) from sqlite_master", nullptr, nullptr, nullptr) == SQLITE_OK;
}

DatabaseHolder::~DatabaseHolder()
{
    release();
    // Closed even when the open failed, since sqlite3_open_v2 can hand back a handle then too.
    sqlite3_close(m_db);
}

void DatabaseHolder::release()
{
    // Rolls back only a transaction this holder began. A second call, or the destructor after an
    // explicit release, does nothing more.
    if (m_holding)
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    m_holding = false;
}

void leftDrag(QWidget* target, const QPoint& at, const QPoint& delta)
{
    // sendEvent delivers straight to target, so each handler has run before the next event is
    // built.
    const QPoint global = target->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    // The move carries no button of its own but the left one held, as a real drag does. The
    // release is back at the start. For example, at (10,10) and delta (30,0) give a press at
    // (10,10), a move to (40,10) and a release at (10,10).
    QMouseEvent drag(QEvent::MouseMove, at + delta, global + delta, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drag);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(target, &release);
}

QByteArray jpegBytes(const QImage& image, bool progressive)
{
    // Encoded in memory only. progressive chooses progressive scans instead of a single baseline
    // scan.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "JPG");
    writer.setProgressiveScanWrite(progressive);
    writer.write(image);
    return bytes;
}

QByteArray jpegClaiming(const QSize& claimed, bool progressive, qsizetype padTo, int components)
{
    // A small real JPEG supplies valid tables and scans; only its frame header is changed
    // afterwards.
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes = jpegBytes(image, progressive);
    // The start-of-frame marker, baseline or progressive as asked. When it is not found, the
    // result is an empty array.
    const qsizetype sof = bytes.indexOf(QByteArrayView(progressive ? "\xFF\xC2" : "\xFF\xC0", 2));
    if (sof < 0)
        return QByteArray();
    // After the marker come the segment length (2 bytes) and the precision (1), then height and
    // width as big-endian 16-bit values. 60000 is written as 0xEA then 0x60, and a claim above
    // 65535 keeps only its low 16 bits.
    bytes[sof + 5] = char(claimed.height() >> 8);
    bytes[sof + 6] = char(claimed.height() & 0xFF);
    bytes[sof + 7] = char(claimed.width() >> 8);
    bytes[sof + 8] = char(claimed.width() & 0xFF);
    // Only a three-component frame is widened; otherwise components has no effect. The new entry
    // goes after the three existing three-byte entries, the length's low byte grows by three and
    // the count becomes four.
    if (components == 4 && bytes[sof + 9] == 3) {
        // A fourth component that no scan covers: the decoder takes four
        // components without a colour transform as CMYK and buffers every
        // component's coefficients.
        bytes.insert(sof + 10 + 3 * 3, QByteArray("\x04\x11\x00", 3));
        bytes[sof + 3] = char(bytes[sof + 3] + 3);
        bytes[sof + 9] = 4;
    }
    // Zero bytes are appended after the end of the image to reach padTo. A padTo at or below the
    // current size adds nothing.
    if (bytes.size() < padTo)
        bytes.append(padTo - bytes.size(), '\0');
    return bytes;
}

QByteArray withOrientation(const QByteArray& jpeg, int orientation)
{
    // One IFD entry in big-endian TIFF: tag 0x0112, type SHORT, one value.
    QByteArray tiff("MM\x00\x2A\x00\x00\x00\x08", 8);
    tiff += QByteArray("\x00\x01\x01\x12\x00\x03\x00\x00\x00\x01", 10);
    // The SHORT value is big-endian with a zero high byte, so orientation must fit in one byte.
    tiff += char(0);
    tiff += char(orientation);
    tiff += QByteArray(2 + 4, '\0'); // padding of the value, no next IFD
    const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
    QByteArray segment("\xFF\xE1", 2);
    // The segment length counts its own two bytes as well as the payload.
    segment += char((payload.size() + 2) >> 8);
    segment += char((payload.size() + 2) & 0xFF);
    segment += payload;
    QByteArray bytes = jpeg;
    bytes.insert(2, segment); // after SOI
    return bytes;
}

QImage storedFor(const QImage& upright, int orientation)
{
    const QImage source = upright.convertToFormat(QImage::Format_RGB32);
    const int w = source.width();
    const int h = source.height();
    // Orientations 5 to 8 store the picture turned, so width and height swap: a 4x2 upright
    // picture is stored as 2x4.
    const bool sideways = orientation >= 5;
    QImage stored(sideways ? QSize(h, w) : QSize(w, h), QImage::Format_RGB32);
    for (int sy = 0; sy < stored.height(); ++sy) {
        auto* line = reinterpret_cast<QRgb*>(stored.scanLine(sy));
        for (int sx = 0; sx < stored.width(); ++sx) {
            // Where the stored pixel (sx, sy) shows in the upright picture.
            int ux = sx;
            int uy = sy;
            // For 6, with an upright picture 4 wide, stored (0,0) takes upright (3,0): the stored
            // top row is the upright picture's right column. Orientation 1 copies pixel for pixel.
            switch (orientation) {
            case 2:
                ux = w - 1 - sx;
                break; // row 0 top, column 0 right
            case 3:
                ux = w - 1 - sx;
                uy = h - 1 - sy;
                break; // bottom, right
            case 4:
                uy = h - 1 - sy;
                break; // bottom, left
            case 5:
                ux = sy;
                uy = sx;
                break; // left, top
            case 6:
                ux = w - 1 - sy;
                uy = sx;
                break; // right, top
            case 7:
                ux = w - 1 - sy;
                uy = h - 1 - sx;
                break; // right, bottom
            case 8:
                ux = sy;
                uy = h - 1 - sx;
                break; // left, bottom
            default:
                break;
            }
            line[sx] = reinterpret_cast<const QRgb*>(source.constScanLine(uy))[ux];
        }
    }
    return stored;
}

QByteArray rleBmp(const QSize& claimed, int bits, const QByteArray& runs)
{
    // 14 bytes of file header, 40 of info header and two four-byte palette entries put the pixel
    // data at byte 62.
    const quint32 offset = 14 + 40 + 2 * 4;
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData("BM", 2);
    // File size, two reserved words, then the data offset.
    out << quint32(offset + runs.size()) << quint32(0) << offset;
    // Compression is 1 for 8 bits a pixel and 2 otherwise, the run-length kinds. The image size is
    // the length of runs, and the palette has two colours, both important.
    out << quint32(40) << qint32(claimed.width()) << qint32(claimed.height()) << quint16(1) << quint16(bits)
        << quint32(bits == 8 ? 1 : 2) << quint32(runs.size()) << quint32(2835) << quint32(2835) << quint32(2)
        << quint32(2);
    out << quint32(0x00FF0000) << quint32(0x00FFFFFF); // blue, green, red, unused
    // The runs are copied as given, so the caller decides how little of the claimed area they
    // fill.
    out.writeRawData(runs.constData(), int(runs.size()));
    return bytes;
}

namespace {
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // When the file cannot be opened, nothing is written and nothing is reported.
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

// A plain blue picture encoded in memory, used for the truncated kinds.
QByteArray pictureBytes(const QSize& size, const char* format)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// How long the pipe watcher waits between checks.
constexpr std::chrono::seconds kPipePatience(30);
} // namespace

void addHostilePictureRows()
{
    // The only column is kind; each row's kind picks a branch of HostilePicture's constructor.
    QTest::addColumn<QString>("kind");
    QTest::newRow("missing") << QStringLiteral("missing");
    QTest::newRow("empty") << QStringLiteral("empty");
    QTest::newRow("not a picture") << QStringLiteral("text");
    QTest::newRow("truncated JPEG") << QStringLiteral("truncated jpeg");
    QTest::newRow("truncated BMP") << QStringLiteral("truncated bmp");
    QTest::newRow("claims 60000x60000") << QStringLiteral("absurd");
    QTest::newRow("claims 16000x16000 with a few bytes") << QStringLiteral("large claim");
    QTest::newRow("claims 16000x9000 with a few bytes, turned a quarter") << QStringLiteral("turned claim");
    // Run-length escapes could leave the claimed size blank: 484 MB of it.
    QTest::newRow("RLE8 BMP claims 11000x11000 in 84 bytes") << QStringLiteral("rle claim");
    // A progressive JPEG is read into buffers of its whole claim, at any
    // decode size: padded past every bound of its bytes, it would take
    // three quarters of a gigabyte or more.
    QTest::newRow("progressive JPEG claims 16000x16000") << QStringLiteral("progressive claim");
    // Padded only to the brightness bound: too few bytes for its colour
    // blocks, yet enough to take 150 MB or more of buffers.
    QTest::newRow("progressive JPEG claims 8000x6000 in 94 KB") << QStringLiteral("progressive padded");
    // Some 7 GB of buffers from about a kilobyte.
    QTest::newRow("progressive CMYK JPEG claims 29999x29999") << QStringLiteral("cmyk claim");
    // Bytes enough for every block, buffers past the budget of one picture.
    QTest::newRow("progressive CMYK JPEG claims 16000x12000 in 700 KB") << QStringLiteral("cmyk padded");
    // Read whole, a gigabyte of memory; scanned for markers, seconds.
    QTest::newRow("a JPEG start and a gigabyte of nothing") << QStringLiteral("sparse");
    QTest::newRow("a directory") << QStringLiteral("directory");
    // Rows from specialFiles follow, each with its own name and kind.
    for (const SpecialFile& special : specialFiles())
        QTest::newRow(special.row) << special.kind;
}

// The path starts as broken.jpg in dir for every kind, so its name claims a JPEG whatever the
// bytes are.
HostilePicture::HostilePicture(const QString& kind, const QString& dir)
    : m_path(QDir(dir).filePath(QStringLiteral("broken.jpg")))
{
    if (kind == QLatin1String("empty")) {
        writeFile(m_path, QByteArray());
    } else if (kind == QLatin1String("text")) {
        writeFile(m_path, "这不是图片\n");
    } else if (kind == QLatin1String("truncated jpeg")) {
        const QByteArray whole = pictureBytes(QSize(640, 480), "JPG");
        // Two thirds of a 640x480 JPEG: a valid start whose data stops midway.
        writeFile(m_path, whole.left(whole.size() * 2 / 3));
    } else if (kind == QLatin1String("truncated bmp")) {
        const QByteArray whole = pictureBytes(QSize(640, 480), "BMP");
        writeFile(m_path, whole.left(whole.size() / 2));
    } else if (kind == QLatin1String("absurd")) {
        writeFile(m_path, jpegClaiming(QSize(60000, 60000)));
    } else if (kind == QLatin1String("large claim")) {
        writeFile(m_path, jpegClaiming(QSize(16000, 16000)));
    } else if (kind == QLatin1String("turned claim")) {
        // Orientation 6 turns it, so the size it claims on screen is 9000x16000.
        writeFile(m_path, withOrientation(jpegClaiming(QSize(16000, 9000)), 6));
    } else if (kind == QLatin1String("rle claim")) {
        writeFile(m_path, rleBmp(QSize(11000, 11000), 8, QByteArray("\xFF\x00", 2).repeated(10) + "\x00\x01"));
    } else if (kind == QLatin1String("progressive claim")) {
        // Padded to 16000*16000/64*3/8 = 1,500,000 bytes.
        writeFile(m_path, jpegClaiming(QSize(16000, 16000), true, 16000 * 16000 / 64 * 3 / 8));
    } else if (kind == QLatin1String("progressive padded")) {
        // 8000*6000/512 = 93,750 bytes, the 94 KB in the row name.
        writeFile(m_path, jpegClaiming(QSize(8000, 6000), true, 8000 * 6000 / 512));
    } else if (kind == QLatin1String("cmyk claim")) {
        writeFile(m_path, jpegClaiming(QSize(29999, 29999), true, 0, 4));
    } else if (kind == QLatin1String("cmyk padded")) {
        // 700 * 1024 = 716,800 bytes.
        writeFile(m_path, jpegClaiming(QSize(16000, 12000), true, 700 * 1024, 4));
    } else if (kind == QLatin1String("sparse")) {
        QFile file(m_path);
        if (file.open(QIODevice::WriteOnly)) {
            file.write("\xFF\xD8\xFF\xE0", 4);
            // The four marker bytes, then zeros up to 1 << 30 = 1,073,741,824 bytes.
            file.resize(qint64(1) << 30); // a hole: no disk space taken
        }
    } else if (kind == QLatin1String("directory")) {
        // A folder stands where the picture file is expected.
        QDir().mkpath(m_path);
    } else if (kind == QLatin1String("pipe")) {
        m_pipe = std::make_unique<PipeInPlace>(m_path);
    } else {
        // Any other kind, "missing" and those from specialFiles among them, goes to
        // makeSpecialFile, which gets the path by pointer.
        makeSpecialFile(kind, &m_path);
    }
}

bool HostilePicture::readerWasStuck()
{
    // False for every kind but the pipe. For the pipe, this stops its watcher, so its answer is
    // final.
    return m_pipe && m_pipe->wasWaitedOn();
}

HostilePicture::~HostilePicture() = default;

PipeInPlace::PipeInPlace(const QString& path) : m_path(path)
{
    QString made = path;
    // A copy is handed over, so m_path stays the path the destructor removes.
    m_made = makeSpecialFile(QStringLiteral("pipe"), &made);
    if (!m_made)
        return;
    // The watcher wakes every 30 s until told to finish, and checks the pipe only when a wait
    // times out. Once m_waited is true it stays true. A run that finishes within the first 30 s is
    // never checked.
    m_watch = std::thread([this] {
        std::unique_lock lock(m_mutex);
        while (!m_done.wait_for(lock, kPipePatience, [this] { return m_finished; })) {
            const bool reader = pipeHadReader(m_path);
            const bool writer = pipeHadWriter(m_path);
            m_waited = reader || writer || m_waited;
        }
    });
}

bool PipeInPlace::wasWaitedOn()
{
    // m_finished is set under the lock before the notify, so the watcher cannot miss it between
    // its check and its wait. After the join, no thread can change m_waited, and later calls go
    // straight to it.
    if (m_watch.joinable()) {
        {
            std::lock_guard lock(m_mutex);
            m_finished = true;
        }
        m_done.notify_all();
        m_watch.join();
    }
    return m_waited;
}

PipeInPlace::~PipeInPlace()
{
    // Joins the watcher before the thread member is destroyed, since a std::thread destroyed while
    // joinable ends the process.
    wasWaitedOn();
    if (m_made)
        QFile::remove(m_path);
}

PeakMemory::PeakMemory()
{
    // The peak is reset first, so the start is today's level and not an earlier high.
    resetPeakResident();
    m_start = peakResidentKB();
}

qint64 PeakMemory::riseMB() const
{
    // Whole megabytes, rounded toward zero: a rise of 2047 KB reads as 1.
    return (peakResidentKB() - m_start) / 1024;
}
