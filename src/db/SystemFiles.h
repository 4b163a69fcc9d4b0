#pragma once
// What opening the program's files (regular files only, each failure named
// by its real cause), reading a bank or a picture file, and replacing a file
// safely need from the operating system, one file per system
// (SystemFiles_posix.cpp, SystemFiles_windows.cpp), chosen by the build. The
// words for the causes are the same on every system (SystemFiles.cpp).

#include <QByteArray>
#include <QFile>
#include <QString>

#include <optional>

namespace sysfiles {

enum class Opened {
    File,    // a regular file, open as asked
    Folder,  // a folder of that name
    Special, // a pipe, a device or a socket: reading it could block or never end
    Failed   // missing, no permission, a full disk…: the cause says which
};

// Why a file could not be opened, read or written, as the system gave it.
enum class Cause {
    None,
    Missing,      // no such file, or a folder on its way is missing
    NoPermission, // the user may not
    ReadOnlyDisk, // the disk (a locked stick, a read-only mount) takes no writing
    ReadOnlyFile, // the file is marked read-only (Windows)
    DiskFull,     // no room left, or the user's share of the disk used up
    TooLarge,     // the file would grow past what its disk allows
    InUse,        // another program holds the file
    NotRegular,   // a pipe, a device, a socket or a folder
    NameTooLong,
    DeviceError, // the disk failed or was taken out
    Other,
};

// The cause of a system error code: errno on POSIX, GetLastError() on
// Windows. The one place where the system's codes are read.
Cause causeOf(int systemError);
// The cause in the teacher's words, such as "磁盘已满".
QString causeText(Cause cause);

enum class Mode {
    Read,    // reading only; the file must exist
    Append,  // reading and writing, made when missing, its bytes kept
    Replace, // writing only, made when missing, emptied
};

// Opens path as mode asks, only when it names a regular file (or, to
// write, nothing yet), and never waits: a pipe without a writer would hold a
// reader, one without a reader a writer, for ever. *cause, when given, says
// why it failed (NotRegular for Folder and Special).
Opened openRegularFile(const QString& path, QFile& file, Mode mode = Mode::Read, Cause* cause = nullptr);

// Reads size bytes at offset of a file openRegularFile opened to read;
// false with the system's cause when they could not all be read.
bool readAt(QFile& file, qint64 offset, char* into, qint64 size, Cause* cause = nullptr);
// Writes all of bytes at offset into a file openRegularFile opened to
// write; false with the system's cause when any of it could not be written.
// The file's own position is left to the caller.
bool writeAt(QFile& file, qint64 offset, const QByteArray& bytes, Cause* cause = nullptr);

// The folder of the user's own settings, where the settings library keeps
// its files by default: ~/.config (XDG_CONFIG_HOME), %APPDATA%.
QString userSettingsFolder();

// Flushes a written file to the disk.
bool syncToDisk(const QString& path);
// Starts writing an open, written file to the disk without waiting for it,
// so that a later syncToDisk of many such files waits once, not for each in
// turn. Where the system has no such call it does nothing.
void startWriting(QFile& file);
// Renames from to to, replacing to when it exists, in one step.
bool replaceFile(const QString& from, const QString& to);

// Text in a Windows code page, as Jet 3 files keep it. Windows decodes it
// with its own converter: libmdb there is built without iconv and passes
// any code page but 1252 through as raw bytes. POSIX gives nothing back and
// leaves it to libmdb, whose iconv knows every code page.
std::optional<QString> fromCodePage(int codePage, const QByteArray& bytes);

// While one lives, whatever this process writes to its standard output and
// standard error goes nowhere: libmdb prints its own English diagnostics
// there, which are no business of the user's. Output that other threads
// write meanwhile is lost too, so keep its life to the library's calls.
class QuietOutput {
public:
    QuietOutput();
    ~QuietOutput();
    QuietOutput(const QuietOutput&) = delete;
    QuietOutput& operator=(const QuietOutput&) = delete;

private:
    int m_saved[2] = {-1, -1}; // copies of the standard output and error, to put back
    int m_sink = -1;           // the null device, when it had to take a closed standard slot
};

} // namespace sysfiles
