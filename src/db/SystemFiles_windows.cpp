/*
 * Windows versions of the file helpers: flushing a file to disk, replacing one file with another,
 * mapping GetLastError codes to Cause, opening only regular disk files, positioned reads and
 * writes, finding the roaming settings folder, code-page decoding and silencing stdout and stderr.
 * openRegularFile hands its Win32 handle to a C runtime descriptor and then to the QFile, which
 * owns it from then on. readAt and writeAt get the handle back from that descriptor, so they need
 * a QFile opened that way. QuietOutput points descriptors 1 and 2 at NUL while it lives and
 * restores them when it is destroyed.
 */
#include "db/SystemFiles.h"

#include <QDir>

#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <shlobj.h>

namespace sysfiles {

bool syncToDisk(const QString& path)
{
    // Write access is needed because FlushFileBuffers refuses a read-only handle; OPEN_EXISTING
    // means a missing file gives false instead of being created.
    const HANDLE handle = CreateFileW(reinterpret_cast<const wchar_t*>(path.utf16()), GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    const bool flushed = FlushFileBuffers(handle);
    CloseHandle(handle);
    return flushed;
}

void startWriting(QFile&)
{
    // Windows writes its cache out by itself; FlushFileBuffers waits for it.
}

bool replaceFile(const QString& from, const QString& to)
{
    // MOVEFILE_WRITE_THROUGH makes the call return only once the move is on disk;
    // MOVEFILE_REPLACE_EXISTING lets it overwrite the target.
    return MoveFileExW(reinterpret_cast<const wchar_t*>(from.utf16()), reinterpret_cast<const wchar_t*>(to.utf16()),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
}

Cause causeOf(int systemError)
{
    // Takes a GetLastError value cast to int; any code not listed becomes Other.
    switch (DWORD(systemError)) {
    case ERROR_SUCCESS:
        return Cause::None;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
        return Cause::Missing;
    case ERROR_ACCESS_DENIED:
        return Cause::NoPermission;
    case ERROR_WRITE_PROTECT:
        return Cause::ReadOnlyDisk;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return Cause::DiskFull;
    case ERROR_FILE_TOO_LARGE:
        return Cause::TooLarge;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_USER_MAPPED_FILE:
        return Cause::InUse;
    case ERROR_DIRECTORY:
    case ERROR_PIPE_BUSY:
        return Cause::NotRegular;
    case ERROR_FILENAME_EXCED_RANGE:
        return Cause::NameTooLong;
    case ERROR_NOT_READY:
    case ERROR_CRC:
    case ERROR_SECTOR_NOT_FOUND:
    case ERROR_GEN_FAILURE:
    case ERROR_IO_DEVICE:
    case ERROR_DEVICE_NOT_CONNECTED:
    case ERROR_DEV_NOT_EXIST:
        return Cause::DeviceError;
    default:
        return Cause::Other;
    }
}

namespace {
// Sets cause when one is given and returns kind unchanged, so a NotRegular cause still gives
// Failed unless the caller passes Folder or Special.
Opened failed(Cause* cause, Cause why, Opened kind = Opened::Failed)
{
    if (cause)
        *cause = why;
    return kind;
}
} // namespace

Opened openRegularFile(const QString& path, QFile& file, Mode mode, Cause* cause)
{
    if (cause)
        *cause = Cause::None;
    if (path.isEmpty() || path.contains(QChar(0)))
        return failed(cause, Cause::Missing);
    const std::wstring name = QDir::toNativeSeparators(path).toStdWString();
    // A folder is refused by name: opening one needs a flag this never gives.
    const DWORD attributes = GetFileAttributesW(name.c_str());
    // When the attributes cannot be read, for example for a missing file, the check is skipped and
    // CreateFileW reports the error.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return failed(cause, Cause::NotRegular, Opened::Folder);
    DWORD access = GENERIC_READ;
    DWORD disposition = OPEN_EXISTING;
    int crtFlags = _O_RDONLY;
    QIODevice::OpenMode opened = QIODevice::ReadOnly;
    switch (mode) {
    case Mode::Read:
        break;
    case Mode::Append:
        access = GENERIC_READ | GENERIC_WRITE;
        disposition = OPEN_ALWAYS;
        crtFlags = _O_RDWR;
        opened = QIODevice::ReadWrite;
        break;
    case Mode::Replace:
        // Not CREATE_ALWAYS: emptied only once it is known to be a regular file.
        access = GENERIC_WRITE;
        // OPEN_ALWAYS creates a missing file for Append and Replace; Read keeps OPEN_EXISTING, so
        // a missing file fails with ERROR_FILE_NOT_FOUND and maps to Missing.
        disposition = OPEN_ALWAYS;
        crtFlags = _O_WRONLY;
        opened = QIODevice::WriteOnly;
        break;
    }
    // Shared as the Qt library shares its files: others may read and write.
    const HANDLE handle = CreateFileW(name.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, disposition,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        // ERROR_ACCESS_DENIED alone does not tell a read-only file from missing rights, so the
        // attributes read earlier choose ReadOnlyFile.
        const DWORD error = GetLastError();
        // Refused for writing a file whose read-only mark is set.
        if (error == ERROR_ACCESS_DENIED && mode != Mode::Read && attributes != INVALID_FILE_ATTRIBUTES &&
            (attributes & FILE_ATTRIBUTE_READONLY))
            return failed(cause, Cause::ReadOnlyFile);
        return failed(cause, causeOf(int(error)));
    }
    // A pipe, a console or another device is not a file on a disk.
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        CloseHandle(handle);
        return failed(cause, Cause::NotRegular, Opened::Special);
    }
    // The handle is still at offset 0, so SetEndOfFile empties the file; it runs only after the
    // disk check, so a device is never truncated.
    if (mode == Mode::Replace && !SetEndOfFile(handle)) {
        const DWORD error = GetLastError();
        CloseHandle(handle);
        return failed(cause, causeOf(int(error)));
    }
    // On success the descriptor owns the handle, and closing the descriptor closes it too. On
    // failure it does not, hence the CloseHandle.
    const int fd = _open_osfhandle(intptr_t(handle), crtFlags | _O_BINARY);
    if (fd < 0) {
        CloseHandle(handle);
        return failed(cause, Cause::Other);
    }
    // AutoCloseHandle gives the descriptor to the QFile, which closes it when the file closes.
    if (!file.open(fd, opened, QFileDevice::AutoCloseHandle)) {
        _close(fd);
        return failed(cause, Cause::Other);
    }
    return Opened::File;
}

namespace {
// Splits a 64-bit offset into the low and high words; offset 0x100000010 gives Offset 0x10 and
// OffsetHigh 1. On a handle opened without FILE_FLAG_OVERLAPPED, ReadFile and WriteFile then use
// this position instead of the file pointer.
OVERLAPPED at(qint64 offset)
{
    OVERLAPPED position{};
    position.Offset = DWORD(quint64(offset) & 0xffffffffu);
    position.OffsetHigh = DWORD(quint64(offset) >> 32);
    return position;
}

// The most one call reads or writes.
constexpr qint64 kChunk = 1 << 30;
} // namespace

bool readAt(QFile& file, qint64 offset, char* into, qint64 size, Cause* cause)
{
    if (cause)
        *cause = Cause::None;
    // Gets the Win32 handle back from the QFile's C runtime descriptor.
    const HANDLE handle = HANDLE(_get_osfhandle(file.handle()));
    qint64 done = 0;
    while (done < size) {
        OVERLAPPED position = at(offset + done);
        DWORD got = 0;
        // Each call asks for at most kChunk bytes, 1 GiB, so the count fits a DWORD; 3 GiB still
        // to read takes at least three calls.
        if (!ReadFile(handle, into + done, DWORD(qMin(size - done, kChunk)), &got, &position)) {
            if (cause)
                *cause = causeOf(int(GetLastError()));
            return false;
        }
        // Fewer bytes than the file had a moment ago: cut short by another.
        if (got == 0) {
            if (cause)
                *cause = Cause::Other;
            return false;
        }
        done += got;
    }
    return true;
}

bool writeAt(QFile& file, qint64 offset, const QByteArray& bytes, Cause* cause)
{
    if (cause)
        *cause = Cause::None;
    const HANDLE handle = HANDLE(_get_osfhandle(file.handle()));
    qint64 done = 0;
    while (done < bytes.size()) {
        OVERLAPPED position = at(offset + done);
        DWORD wrote = 0;
        // Same chunking; a short write loops again with the remaining bytes at the advanced
        // offset.
        if (!WriteFile(handle, bytes.constData() + done, DWORD(qMin(bytes.size() - done, kChunk)), &wrote, &position)) {
            if (cause)
                *cause = causeOf(int(GetLastError()));
            return false;
        }
        // Nothing written without an error: the disk took no more.
        if (wrote == 0) {
            if (cause)
                *cause = Cause::DiskFull;
            return false;
        }
        done += wrote;
    }
    return true;
}

QString userSettingsFolder()
{
    // The roaming application data, where the settings library keeps a
    // user's files on Windows.
    wchar_t folder[MAX_PATH] = {};
    // On failure the result is an empty QString.
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, folder)))
        return QString();
    // Backslashes become forward slashes, as Qt paths use.
    return QDir::fromNativeSeparators(QString::fromWCharArray(folder));
}

std::optional<QString> fromCodePage(int codePage, const QByteArray& bytes)
{
    // An unknown code page is read as 1252, as libmdb does.
    const UINT page = codePage > 0 && IsValidCodePage(UINT(codePage)) ? UINT(codePage) : 1252;
    // Empty input, or input the conversion rejects, gives an empty string; nullopt is never
    // returned here.
    if (bytes.isEmpty())
        return QString();
    // The first call, without a buffer, only measures the UTF-16 length; the second fills a string
    // of exactly that size.
    const int size = MultiByteToWideChar(page, 0, bytes.constData(), int(bytes.size()), nullptr, 0);
    if (size <= 0)
        return QString();
    QString text(size, Qt::Uninitialized);
    MultiByteToWideChar(page, 0, bytes.constData(), int(bytes.size()), reinterpret_cast<wchar_t*>(text.data()), size);
    return text;
}

QuietOutput::QuietOutput()
{
    // Text already buffered is flushed first, so it reaches the real console rather than NUL.
    std::fflush(stdout);
    std::fflush(stderr);
    const int sink = ::_open("NUL", _O_WRONLY);
    if (sink < 0)
        return;
    for (int i = 0; i < 2; ++i) {
        // Slots 1 and 2 are stdout and stderr. If NUL itself took one of them because it was
        // closed, that slot is skipped.
        const int fd = 1 + i;
        if (fd == sink)
            continue;
        // The copy is kept for the destructor; if either _dup or _dup2 fails, -1 marks the slot as
        // not redirected.
        m_saved[i] = ::_dup(fd);
        if (m_saved[i] >= 0 && ::_dup2(sink, fd) != 0) {
            ::_close(m_saved[i]);
            m_saved[i] = -1;
        }
    }
    // A sink above 2 has already been copied into the slots and can close; a sink at 0 to 2 is
    // kept open as m_sink until destruction.
    if (sink <= 2)
        m_sink = sink;
    else
        ::_close(sink);
}

QuietOutput::~QuietOutput()
{
    // Flushed before restoring, so output buffered while quiet still goes to NUL.
    std::fflush(stdout);
    std::fflush(stderr);
    for (int i = 0; i < 2; ++i) {
        // Only slots that were redirected are restored, and each saved copy is closed afterwards.
        if (m_saved[i] < 0)
            continue;
        ::_dup2(m_saved[i], 1 + i);
        ::_close(m_saved[i]);
    }
    if (m_sink >= 0)
        ::_close(m_sink);
}

} // namespace sysfiles
