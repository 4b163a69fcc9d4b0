#pragma once
// What reading a bank or a picture file, and replacing a file safely, need
// from the operating system, one file per system (SystemFiles_posix.cpp, SystemFiles_windows.cpp),
// chosen by the build.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <optional>

namespace sysfiles {

enum class Opened {
    File,    // a regular file, open for reading
    Folder,  // a folder of that name
    Special, // a pipe, a device or a socket: reading it could block or never end
    Failed   // missing, or no permission
};

// Opens path for reading only, without blocking, when it names a regular file.
Opened openRegularFile(const QString& path, QFile& file);

// Flushes a written file to the disk.
bool syncToDisk(const QString& path);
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
