// The test support that differs between systems, for POSIX systems.

#include "TestSupport.h"

#include "startup/SingleInstance.h"

#include <QFile>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#ifdef Q_OS_LINUX
#include <linux/fs.h>
#include <sys/ioctl.h>
#endif

// On Linux, reads the inode flags and changes only FS_IMMUTABLE_FL, leaving the other flags as
// they were. Setting it needs the right to change that flag, so for a plain user the second ioctl
// fails and the function returns false. A read-only open works for folders too. Other POSIX
// systems always return false.
bool setImmutable(const QString& path, bool on)
{
#ifdef Q_OS_LINUX
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd < 0)
        return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return done;
#else
    Q_UNUSED(path);
    Q_UNUSED(on);
    return false;
#endif
}

bool folderPermissionsHold()
{
    // A process with an effective user ID of 0 passes permission checks whatever the mode bits
    // say.
    return ::geteuid() != 0;
}

bool stopProcess(qint64 pid)
{
    // SIGSTOP cannot be caught or ignored. Requiring pid > 0 keeps kill() away from 0 and negative
    // values, which would signal a whole process group or every process.
    return pid > 0 && ::kill(static_cast<pid_t>(pid), SIGSTOP) == 0;
}

bool continueProcess(qint64 pid)
{
    // SIGCONT resumes a process stopped by stopProcess().
    return pid > 0 && ::kill(static_cast<pid_t>(pid), SIGCONT) == 0;
}

// Each descriptor stays -1 until it is opened. callers holds the connections that fill the listen
// queue; nothing ever accepts them.
struct SilentHolder::Platform {
    int lock = -1;
    int server = -1;
    QList<int> callers;
};

SilentHolder::SilentHolder(const QString& key, Kind kind) : m_platform(std::make_unique<Platform>())
{
    Platform& p = *m_platform;
    const QString place = SingleInstance::placeFor(key);
    // flock excludes another open file, even in this process.
    p.lock = ::open(QFile::encodeName(place + QStringLiteral(".lock")).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    // A nonblocking exclusive flock fails at once if another open file already holds the lock, so
    // m_ready then reads false.
    m_ready = p.lock >= 0 && ::flock(p.lock, LOCK_EX | LOCK_NB) == 0;
    if (!m_ready || kind == Kind::LockOnly)
        return;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(place);
    // sun_path must also hold the terminating NUL left by the zeroed address, so a name of exactly
    // its size does not fit.
    if (static_cast<size_t>(name.size()) >= sizeof address.sun_path) {
        m_ready = false;
        return;
    }
    std::memcpy(address.sun_path, name.constData(), static_cast<size_t>(name.size()));
    ::unlink(address.sun_path);
    p.server = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // A socket file left from an earlier run would make bind fail, hence the unlink first. The
    // server never accepts, so each connection waits in the backlog of 2.
    m_ready = p.server >= 0 && ::bind(p.server, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
              ::listen(p.server, 2) == 0;
    // Nonblocking connects go on until one fails. Ready means it failed with EAGAIN, the answer to
    // a full queue. If socket() fails, connect fails on the bad descriptor and m_ready becomes
    // false.
    while (m_ready && kind == Kind::FullQueue) {
        const int caller = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (::connect(caller, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            m_ready = errno == EAGAIN;
            ::close(caller);
            break;
        }
        p.callers.append(caller);
    }
}

// Closing the lock descriptor is what releases the flock.
SilentHolder::~SilentHolder()
{
    for (const int caller : std::as_const(m_platform->callers))
        ::close(caller);
    if (m_platform->server >= 0)
        ::close(m_platform->server);
    if (m_platform->lock >= 0)
        ::close(m_platform->lock);
}

struct StalledCaller::Platform {
    int socket = -1;
};

StalledCaller::StalledCaller(const QString& key, const QByteArray& sent) : m_platform(std::make_unique<Platform>())
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(SingleInstance::placeFor(key));
    if (static_cast<size_t>(name.size()) >= sizeof address.sun_path)
        return;
    std::memcpy(address.sun_path, name.constData(), static_cast<size_t>(name.size()));
    m_platform->socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // MSG_NOSIGNAL turns a peer that has gone into an error instead of SIGPIPE. Connected means
    // every byte went out in one send. The socket then stays open, silent, until destruction.
    m_connected = m_platform->socket >= 0 &&
                  ::connect(m_platform->socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                  ::send(m_platform->socket, sent.constData(), size_t(sent.size()), MSG_NOSIGNAL) == sent.size();
}

StalledCaller::~StalledCaller()
{
    if (m_platform->socket >= 0)
        ::close(m_platform->socket);
}

bool makeFolderLink(const QString& target, const QString& link)
{
    // The target is stored as given, so a relative target resolves from the link's folder.
    return ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()) == 0;
}

bool limitFileSize(qint64 bytes)
{
    // The signal would end the process; the short write is what is wanted.
    std::signal(SIGXFSZ, SIG_IGN);
    // The hard limit is lowered too. A process without privilege cannot raise it again, so the
    // limit lasts for the rest of the process.
    const rlimit limit{rlim_t(bytes), rlim_t(bytes)};
    return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

qint64 peakResidentKB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    // Without /proc, or without that line, the result is 0.
    return 0;
}

void resetPeakResident()
{
#ifdef Q_OS_LINUX
    // 5: reset the peak to the present resident size.
    const int fd = ::open("/proc/self/clear_refs", O_WRONLY | O_CLOEXEC);
    if (fd >= 0) {
        // Any failure is ignored, so the peak keeps its old value.
        [[maybe_unused]] const ssize_t written = ::write(fd, "5", 1);
        ::close(fd);
    }
#endif
}

QList<SystemErrorRow> systemErrorRows()
{
    // Several codes share one text, for example ENOSPC and EDQUOT. EPROTO stands for an error
    // unrelated to files, which expects the general text.
    return {
        {"ENOSPC: no room left", ENOSPC, QStringLiteral("磁盘已满")},
        {"EDQUOT: the user's share used up", EDQUOT, QStringLiteral("磁盘已满")},
        {"EROFS: a read-only disk", EROFS, QStringLiteral("磁盘是只读的")},
        {"EACCES", EACCES, QStringLiteral("没有权限")},
        {"EPERM: an immutable file", EPERM, QStringLiteral("没有权限")},
        {"ETXTBSY", ETXTBSY, QStringLiteral("文件正被别的程序打开")},
        {"ENXIO: a pipe without a reader", ENXIO, QStringLiteral("不是普通文件")},
        {"EISDIR: a folder", EISDIR, QStringLiteral("不是普通文件")},
        {"ENOENT", ENOENT, QStringLiteral("找不到文件或文件夹")},
        {"ENOTDIR: a file on the way", ENOTDIR, QStringLiteral("找不到文件或文件夹")},
        {"EFBIG", EFBIG, QStringLiteral("文件太大，磁盘放不下")},
        {"ENAMETOOLONG", ENAMETOOLONG, QStringLiteral("文件名太长")},
        {"EIO: a stick pulled out", EIO, QStringLiteral("磁盘读写出错，可能已被拔出")},
        {"an error of no file's", EPROTO, QStringLiteral("系统拒绝了操作")},
    };
}

QList<SpecialFile> specialFiles()
{
    return {{"a named pipe", QStringLiteral("pipe")}, {"a device without end", QStringLiteral("device")}};
}

bool makeSpecialFile(const QString& kind, QString* path)
{
    // The device kind replaces the caller's path with /dev/zero, which reads without ever ending.
    if (kind == QLatin1String("device")) {
        *path = QStringLiteral("/dev/zero");
        return true;
    }
    if (kind == QLatin1String("pipe"))
        return ::mkfifo(QFile::encodeName(*path).constData(), 0600) == 0;
    return false;
}

bool pipeHadWriter(const QString& path)
{
    // A nonblocking open of the reading end succeeds whether or not a writer is there.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    // A writer let go by this open may write at once; what it writes is
    // drained. No byte and no writer left reads as the end.
    char bytes[4096];
    ssize_t got = 0;
    bool writer = false;
    while ((got = ::read(fd, bytes, sizeof bytes)) > 0)
        writer = true;
    // A read of 0 means end of file, so no writer holds the pipe. EAGAIN means a writer is open
    // with nothing written yet.
    writer = writer || (got < 0 && errno == EAGAIN);
    ::close(fd);
    return writer;
}

bool pipeHadReader(const QString& path)
{
    // A nonblocking open of the writing end fails with ENXIO when no reader has the pipe open.
    // Closing it gives a waiting reader end of file.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}
