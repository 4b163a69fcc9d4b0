#pragma once
// Fixture for GUI and database tests: a fresh temporary run directory with a
// fresh tiku.mdb, scripted message boxes and file dialogs, and direct access
// to the database file for setting up rows and checking what was stored.

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

class MainWindow;
struct sqlite3;

class TestRun {
public:
    // writeDatabase: put a blank tiku.mdb into the run directory.
    explicit TestRun(bool writeDatabase = true);
    ~TestRun();

    QString runDir() const; // with a trailing separator
    QString dbPath() const;

    // A main window as the program builds it; startUp() runs the created handler.
    std::unique_ptr<MainWindow> makeWindow(bool startUp = true);

    // Direct access to the database file, beside the program's own connection.
    bool exec(const QString& sql);
    QList<QStringList> rows(const QString& sql); // every cell as text, NULL as "<NULL>"
    QString value(const QString& sql);           // first cell of the first row

    // Writes a picture of the given size under the run directory (or at an
    // absolute path) and returns its full path.
    QString makePicture(const QString& path, const QSize& size = QSize(64, 48), const QColor& colour = Qt::blue,
                        const char* format = "JPG");

private:
    QTemporaryDir m_dir;
};

// Another program holding the database: a connection of its own inside a
// transaction begun as "IMMEDIATE" (writers wait) or "EXCLUSIVE" (readers
// too), until released.
class DatabaseHolder {
public:
    DatabaseHolder(const QString& path, const char* mode);
    ~DatabaseHolder();
    DatabaseHolder(const DatabaseHolder&) = delete;
    DatabaseHolder& operator=(const DatabaseHolder&) = delete;
    bool isHolding() const { return m_holding; }
    void release();

private:
    sqlite3* m_db = nullptr;
    bool m_holding = false;
};

// A left press at a point of the widget, a move by delta with the button
// held, and the release where the press was: a drag as the window system
// delivers it without a window manager.
void leftDrag(QWidget* target, const QPoint& at, const QPoint& delta);

// What differs between systems, in TestSupport_posix.cpp and
// TestSupport_windows.cpp, one of which the build takes.

// Sets or clears what stops every change to a file or folder, even by root
// or an administrator: nothing may write or replace the file, nor add to or
// remove from the folder. POSIX: the immutable attribute. Windows: a file's
// read-only attribute, or where that does not hold (Wine, as root) a handle
// kept open that shares neither writing nor deleting; on a folder, a rule
// that denies this user adding or removing entries. False where the file
// system or the rights refuse it, or where the setting is kept but not
// enforced (Wine keeps a folder's access rules without applying them).
bool setImmutable(const QString& path, bool on);
// Whether taking the write permissions from a folder stops this process
// from writing into it: not for root, and never on Windows, where a
// folder's read-only attribute stops nothing.
bool folderPermissionsHold();

// Another process stopped and let go again, as a debugger or a frozen
// machine does: POSIX signals, Windows' suspension of all its threads.
bool stopProcess(qint64 pid);
bool continueProcess(qint64 pid);

// What a frozen first copy of the program looks like from outside: its
// lock held, and with Listening a local socket that takes calls but never
// answers; with FullQueue the queue of calls is full too, as after a stopped
// copy's last caller.
class SilentHolder {
public:
    enum class Kind { LockOnly, Listening, FullQueue };
    SilentHolder(const QString& key, Kind kind);
    ~SilentHolder();
    SilentHolder(const SilentHolder&) = delete;
    SilentHolder& operator=(const SilentHolder&) = delete;
    bool isReady() const { return m_ready; }

private:
    struct Platform;
    std::unique_ptr<Platform> m_platform;
    bool m_ready = false;
};

// A later start stopped halfway through its call: connected to the running
// copy's socket, it has sent the first bytes of its request and no more.
class StalledCaller {
public:
    StalledCaller(const QString& key, const QByteArray& sent);
    ~StalledCaller();
    StalledCaller(const StalledCaller&) = delete;
    StalledCaller& operator=(const StalledCaller&) = delete;
    bool isConnected() const { return m_connected; }

private:
    struct Platform;
    std::unique_ptr<Platform> m_platform;
    bool m_connected = false;
};

// Makes link a folder link to the folder target, as a user can: a symbolic
// link on POSIX, a junction on Windows. False where the system cannot, or
// makes one that leads nowhere (Wine).
bool makeFolderLink(const QString& target, const QString& link);

// Files this process writes may grow to bytes and no further: a write past
// that is cut short, as on a full disk. False where the system cannot.
bool limitFileSize(qint64 bytes);

// Picture bytes built in memory.
QByteArray jpegBytes(const QImage& image, bool progressive = false);
// A small real JPEG (three components, or four as CMYK) whose frame header
// is patched to claim other dimensions, padded after its end marker to padTo
// bytes.
QByteArray jpegClaiming(const QSize& claimed, bool progressive = false, qsizetype padTo = 0, int components = 3);
// A JPEG as a camera writes it: an EXIF segment right after the start
// marker whose orientation tag (1 to 8) says how to turn the stored pixels.
QByteArray withOrientation(const QByteArray& jpeg, int orientation);
// The pixels a camera stores for a picture that shows as upright under the
// EXIF orientation (each value says which side of the picture the stored
// first row and first column show on).
QImage storedFor(const QImage& upright, int orientation);
// A run-length BMP (RLE8 or RLE4) with the palette red, white and the given
// run data.
QByteArray rleBmp(const QSize& claimed, int bits, const QByteArray& runs);

// Files that must give no picture, at the cost of a small one: missing, not
// pictures, cut short, claiming far more than their bytes hold, or no
// regular file at all. A test's _data function adds them as rows of the
// column "kind"; the test makes the file of its row in a directory.
void addHostilePictureRows();

class PipeInPlace; // below

class HostilePicture {
public:
    HostilePicture(const QString& kind, const QString& dir);
    ~HostilePicture();
    HostilePicture(const HostilePicture&) = delete;
    HostilePicture& operator=(const HostilePicture&) = delete;

    QString path() const { return m_path; }
    // Whether a reader sat waiting on the named pipe until it was let go.
    // The pipe's writing end is opened after a generous while, so a reader
    // that blocks fails the test instead of hanging it.
    bool readerWasStuck();

private:
    QString m_path;
    std::unique_ptr<PipeInPlace> m_pipe; // the named pipe, watched
};

// The rise of this process's peak resident memory since construction. The
// peak is reset first where the system allows it (Linux), so what earlier
// tests took does not hide a rise.
// What reading a refused file may cost at most: far below what any of the
// hostile files would take if decoded.
constexpr qint64 kRefusedPictureMB = 64;

class PeakMemory {
public:
    PeakMemory();
    qint64 riseMB() const;

private:
    qint64 m_start = 0;
};

// The peak resident size of this process so far, in kilobytes, and its
// reset to the present size where the system allows it (Linux).
qint64 peakResidentKB();
void resetPeakResident();

// Files that are neither regular files nor folders, where the system has
// them: a row name and a kind for a test's table, and the file of such a
// kind made at path (a device is the system's own: the path changes).
struct SpecialFile {
    const char* row;
    QString kind;
};
QList<SpecialFile> specialFiles();
bool makeSpecialFile(const QString& kind, QString* path);
// Whether some reader has the named pipe at path open: opening its writing
// end succeeds only then, and closing it ends that reader's wait.
bool pipeHadReader(const QString& path);

// Whether some writer has the named pipe at path open, waiting in its open
// or not: opening the reading end lets a waiting writer go on.
bool pipeHadWriter(const QString& path);

// A named pipe made in the place of a file the program opens, where the
// system has them (not Windows). An open that waits for the other end is let
// go after a generous while, so a regression fails the test instead of
// hanging it; wasWaitedOn() says whether that happened.
class PipeInPlace {
public:
    explicit PipeInPlace(const QString& path);
    ~PipeInPlace();
    PipeInPlace(const PipeInPlace&) = delete;
    PipeInPlace& operator=(const PipeInPlace&) = delete;
    bool isMade() const { return m_made; }
    // Ends the watch.
    bool wasWaitedOn();

private:
    QString m_path;
    bool m_made = false;
    std::thread m_watch;
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_finished = false;
    bool m_waited = false;
};

// System error codes as the system gives them (errno; GetLastError() on
// Windows) and the words the teacher reads for each.
struct SystemErrorRow {
    const char* row;
    int code;
    QString text;
};
QList<SystemErrorRow> systemErrorRows();

template <class T> T* child(QWidget* root, const char* objectName)
{
    return root->findChild<T*>(QString::fromUtf8(objectName));
}
