#include "db/SystemFiles.h"

#include <QStandardPaths>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sysfiles {

bool syncToDisk(const QString& path)
{
    // O_NONBLOCK: a pipe put in the file's place must not hold the program.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

void startWriting(QFile& file)
{
#ifdef Q_OS_LINUX
    if (file.handle() >= 0)
        ::sync_file_range(file.handle(), 0, 0, SYNC_FILE_RANGE_WRITE);
#else
    Q_UNUSED(file);
#endif
}

bool replaceFile(const QString& from, const QString& to)
{
    // rename(2) replaces the target atomically.
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

Cause causeOf(int systemError)
{
    switch (systemError) {
    case 0:
        return Cause::None;
    case ENOENT:
    case ENOTDIR:
        return Cause::Missing;
    case EACCES:
    case EPERM:
        return Cause::NoPermission;
    case EROFS:
        return Cause::ReadOnlyDisk;
    case ENOSPC:
    case EDQUOT:
        return Cause::DiskFull;
    case EFBIG:
        return Cause::TooLarge;
    case ETXTBSY:
    case EBUSY:
        return Cause::InUse;
    // A folder opened to write; a pipe without a reader, or a device that
    // is not there, opened without waiting.
    case EISDIR:
    case ENXIO:
    case ENODEV:
        return Cause::NotRegular;
    case ENAMETOOLONG:
        return Cause::NameTooLong;
    case EIO:
        return Cause::DeviceError;
    default:
        return Cause::Other;
    }
}

namespace {
// A cause of NotRegular is a pipe, a device or a socket unless said otherwise.
Opened failed(Cause* cause, Cause why, Opened kind = Opened::Failed)
{
    if (cause)
        *cause = why;
    return why == Cause::NotRegular && kind == Opened::Failed ? Opened::Special : kind;
}
} // namespace

Opened openRegularFile(const QString& path, QFile& file, Mode mode, Cause* cause)
{
    if (cause)
        *cause = Cause::None;
    if (path.isEmpty() || path.contains(QChar(0)))
        return failed(cause, Cause::Missing);
    // O_NONBLOCK: opening a FIFO would otherwise wait for the other end.
    int flags = O_NONBLOCK | O_CLOEXEC;
    QIODevice::OpenMode opened = QIODevice::ReadOnly;
    switch (mode) {
    case Mode::Read:
        flags |= O_RDONLY;
        break;
    case Mode::Append:
        flags |= O_RDWR | O_CREAT;
        opened = QIODevice::ReadWrite;
        break;
    case Mode::Replace:
        // Not O_TRUNC: emptied only once it is known to be a regular file.
        flags |= O_WRONLY | O_CREAT;
        opened = QIODevice::WriteOnly;
        break;
    }
    const int fd = ::open(QFile::encodeName(path).constData(), flags, 0666);
    if (fd < 0) {
        const int error = errno;
        return failed(cause, causeOf(error), error == EISDIR ? Opened::Folder : Opened::Failed);
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        const bool folder = S_ISDIR(status.st_mode);
        ::close(fd);
        return failed(cause, Cause::NotRegular, folder ? Opened::Folder : Opened::Special);
    }
    if (mode == Mode::Replace && status.st_size > 0 && ::ftruncate(fd, 0) != 0) {
        const int error = errno;
        ::close(fd);
        return failed(cause, causeOf(error));
    }
    // Reads and writes of a regular file never block; the flag only mattered for the open.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (!file.open(fd, opened, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return failed(cause, Cause::Other);
    }
    return Opened::File;
}

bool readAt(QFile& file, qint64 offset, char* into, qint64 size, Cause* cause)
{
    if (cause)
        *cause = Cause::None;
    qint64 done = 0;
    while (done < size) {
        const ssize_t got = ::pread(file.handle(), into + done, size_t(size - done), off_t(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            // Fewer bytes than the file had a moment ago: cut short by another.
            if (cause)
                *cause = got < 0 ? causeOf(errno) : Cause::Other;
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
    const int fd = file.handle();
    qint64 done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = ::pwrite(fd, bytes.constData() + done, size_t(bytes.size() - done), off_t(offset + done));
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0) {
            // Nothing written without an error: the disk took no more.
            if (cause)
                *cause = wrote < 0 ? causeOf(errno) : Cause::DiskFull;
            return false;
        }
        done += wrote;
    }
    return true;
}

QString userSettingsFolder()
{
    // Where the settings library keeps a user's files on XDG systems.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

std::optional<QString> fromCodePage(int, const QByteArray&)
{
    return std::nullopt;
}

QuietOutput::QuietOutput()
{
    // What was written before belongs on the terminal.
    std::fflush(stdout);
    std::fflush(stderr);
    const int sink = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (sink < 0)
        return;
    for (int i = 0; i < 2; ++i) {
        const int fd = STDOUT_FILENO + i;
        // A closed slot stays closed (the library's writes then fail), unless
        // the null device itself took it.
        if (fd == sink)
            continue;
        m_saved[i] = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
        if (m_saved[i] >= 0 && ::dup2(sink, fd) < 0) {
            ::close(m_saved[i]);
            m_saved[i] = -1;
        }
    }
    if (sink <= STDERR_FILENO)
        m_sink = sink;
    else
        ::close(sink);
}

QuietOutput::~QuietOutput()
{
    // Whatever the library left in the buffers goes to the null device too.
    std::fflush(stdout);
    std::fflush(stderr);
    for (int i = 0; i < 2; ++i) {
        if (m_saved[i] < 0)
            continue;
        ::dup2(m_saved[i], STDOUT_FILENO + i);
        ::close(m_saved[i]);
    }
    if (m_sink >= 0)
        ::close(m_sink);
}

} // namespace sysfiles
