#include "db/SystemFiles.h"

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sysfiles {

bool syncToDisk(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

bool replaceFile(const QString& from, const QString& to)
{
    // rename(2) replaces the target atomically.
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

Opened openRegularFile(const QString& path, QFile& file)
{
    if (path.isEmpty())
        return Opened::Failed;
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return Opened::Failed;
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        const bool folder = S_ISDIR(status.st_mode);
        ::close(fd);
        return folder ? Opened::Folder : Opened::Special;
    }
    // Reads of a regular file never block; the flag only mattered for the open.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return Opened::Failed;
    }
    return Opened::File;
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
