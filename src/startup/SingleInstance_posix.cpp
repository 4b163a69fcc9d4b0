// One running copy on Unix: a flock on a file and a Unix socket, in a folder
// that only this user can create in. Plain system calls: Qt's network library
// would cost every start milliseconds of loading for one socket.

#include "startup/SingleInstance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {
// What the running copy answers to a knock: it has taken the call.
constexpr char kAnswer = '1';

// A descriptor closed on every way out.
class Fd {
public:
    explicit Fd(int fd = -1) : m_fd(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }
    int release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }
    void reset(int fd = -1)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd;
};

bool toAddress(const QString& path, sockaddr_un* address)
{
    const QByteArray name = QFile::encodeName(path);
    std::memset(address, 0, sizeof *address);
    address->sun_family = AF_UNIX;
    if (name.size() >= static_cast<int>(sizeof address->sun_path))
        return false;
    std::memcpy(address->sun_path, name.constData(), static_cast<size_t>(name.size()));
    return true;
}

QString native(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

QString causeOf(int error)
{
    switch (error) {
    case EACCES:
    case EPERM:
        return QStringLiteral("没有权限");
    case EROFS:
        return QStringLiteral("磁盘是只读的");
    case ENOSPC:
        return QStringLiteral("磁盘已满");
    case ENOENT:
        return QStringLiteral("不存在");
    case ENOTDIR:
        return QStringLiteral("所在的路径不是文件夹");
    default:
        return QString::fromLocal8Bit(std::strerror(error));
    }
}

// Empty when the folder is this user's alone; else why not. Another user's
// folder, or one others may write to, would let them hold our lock or answer
// in our place; a link could point anywhere.
QString whyNotPrivate(const QString& dir)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(dir).constData(), &info) != 0)
        return causeOf(errno);
    if (S_ISLNK(info.st_mode))
        return QStringLiteral("是一个链接，不是文件夹");
    if (!S_ISDIR(info.st_mode))
        return QStringLiteral("不是文件夹");
    if (info.st_uid != ::getuid())
        return QStringLiteral("属于另一个用户");
    if ((info.st_mode & 077) != 0)
        return QStringLiteral("别的用户也能访问");
    return QString();
}

QString homeFolder()
{
    const QString home = qEnvironmentVariable("HOME");
    if (QDir::isAbsolutePath(home))
        return home;
    const passwd* entry = ::getpwuid(::getuid());
    return entry && entry->pw_dir ? QFile::decodeName(entry->pw_dir) : QString();
}

// The user's cache folder: inside the home, where nobody else can create
// anything first. A folder in the shared temporary folder could be made,
// linked or filled by another user before our first start.
QString ownCacheFolder()
{
    QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
    if (!QDir::isAbsolutePath(cache)) {
        const QString home = homeFolder();
        if (home.isEmpty())
            return QString();
        cache = QDir(home).filePath(QStringLiteral(".cache"));
    }
    return QDir(cache).filePath(QStringLiteral("tarvin"));
}

// Waits until fd is ready for events or the deadline passes.
bool waitFor(int fd, short events, const QDeadlineTimer& deadline)
{
    while (true) {
        pollfd entry{fd, events, 0};
        const int ready =
            ::poll(&entry, 1, static_cast<int>(qBound(qint64(0), deadline.remainingTime(), qint64(60000))));
        if (ready > 0)
            return true;
        if (ready == 0 ? deadline.hasExpired() : errno != EINTR)
            return false;
    }
}

// One caller's call, read as it comes.
class Call : public QObject {
public:
    Call(int client, QObject* parent) : QObject(parent), fd(client), notifier(client, QSocketNotifier::Read)
    {
        timer.setSingleShot(true);
    }
    Fd fd;
    QSocketNotifier notifier;
    QTimer timer;
    QByteArray got;
    bool done = false;
};

void takeCall(SingleInstance* instance, int client)
{
    // Each caller is read as its bytes come, never waited for: a caller
    // stopped halfway holds up nothing but its own call.
    auto* call = new Call(client, instance);
    const auto finish = [instance, call] {
        if (call->done)
            return;
        call->done = true;
        call->notifier.setEnabled(false);
        // The caller may have given up and gone: no SIGPIPE for that.
        ::send(call->fd.get(), &kAnswer, 1, MSG_NOSIGNAL);
        call->fd.reset();
        call->deleteLater();
        SingleInstance::deliver(instance, SingleInstance::decodeRequest(call->got));
    };
    QObject::connect(&call->notifier, &QSocketNotifier::activated, call, [call, finish] {
        char buffer[1024];
        while (!SingleInstance::callComplete(call->got)) {
            // Never past the limit: a line end beyond it would make a request
            // of what the caller's side refuses.
            const size_t wanted = std::min(sizeof buffer, size_t(SingleInstance::kMaxCall - call->got.size()));
            const ssize_t got = ::recv(call->fd.get(), buffer, wanted, 0);
            if (got > 0) {
                call->got.append(buffer, got);
                continue;
            }
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                return;
            break; // the caller closed its side, or the call failed
        }
        finish();
    });
    QObject::connect(&call->timer, &QTimer::timeout, call, finish);
    call->timer.start(SingleInstance::kCallWaitMs);
}

} // namespace

struct SingleInstance::Platform {
    Fd lock;
    Fd server;
    std::unique_ptr<QSocketNotifier> notifier;
};

SingleInstance::SingleInstance(const QString& key, QObject* parent)
    : QObject(parent), m_key(key), m_platform(std::make_unique<Platform>())
{
    m_place = placeFor(key, &m_problem);
}

SingleInstance::~SingleInstance()
{
    // The lock file stays: removing it could let two starts lock two different
    // files. The socket goes, as nobody answers on it any more.
    if (m_platform->server.get() >= 0)
        ::unlink(QFile::encodeName(m_place).constData());
}

QString SingleInstance::foldedCase(const QString& folder)
{
    return folder;
}

QString SingleInstance::currentUser()
{
    return QString::number(::getuid());
}

QString SingleInstance::placeFor(const QString& key, QString* problem)
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && whyNotPrivate(runtime).isEmpty())
        return QDir(runtime).filePath(key);

    const QString own = ownCacheFolder();
    QString why = QStringLiteral("找不到本用户的主文件夹");
    if (!own.isEmpty()) {
        QDir().mkpath(QFileInfo(own).path());
        const int made = ::mkdir(QFile::encodeName(own).constData(), 0700);
        const int error = errno;
        why = made != 0 && error != EEXIST ? causeOf(error) : whyNotPrivate(own);
        if (why.isEmpty())
            return QDir(own).filePath(key);
    }
    if (problem)
        *problem = QStringLiteral("“%1”%2").arg(native(own), why);
    return QString();
}

SingleInstance::Lock SingleInstance::tryLock()
{
    if (m_place.isEmpty())
        return Lock::Unavailable;
    if (m_platform->lock.get() >= 0)
        return Lock::Taken;
    const QString path = m_place + QStringLiteral(".lock");
    Fd fd(::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (fd.get() < 0) {
        m_problem = QStringLiteral("“%1”%2").arg(native(path), causeOf(errno));
        return Lock::Unavailable;
    }
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) == 0) {
        m_platform->lock.reset(fd.release());
        return Lock::Taken;
    }
    const int error = errno;
    if (error == EWOULDBLOCK)
        return Lock::Held;
    m_problem = QStringLiteral("“%1”%2").arg(native(path), causeOf(error));
    return Lock::Unavailable;
}

void SingleInstance::listen()
{
    sockaddr_un address;
    if (!toAddress(m_place, &address))
        return;
    Fd server(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (server.get() < 0)
        return;
    // A socket file left by a crashed run; the lock says nobody listens on it.
    ::unlink(address.sun_path);
    if (::bind(server.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(server.get(), 8) != 0)
        return;
    const int fd = server.release();
    m_platform->server.reset(fd);
    m_platform->notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    connect(m_platform->notifier.get(), &QSocketNotifier::activated, this, [this, fd] {
        while (true) {
            const int client = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (client < 0)
                break;
            takeCall(this, client);
        }
    });
}

bool SingleInstance::knock(const QDeadlineTimer& deadline)
{
    sockaddr_un address;
    if (!toAddress(m_place, &address))
        return false;
    // Non-blocking: a holder that stopped taking calls fills its queue, and a
    // blocking connect would then wait for ever.
    Fd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (socket.get() < 0)
        return false;
    if (::connect(socket.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        // Nobody listens, or the queue is full (EAGAIN): try again later.
        if (errno != EINPROGRESS || !waitFor(socket.get(), POLLOUT, deadline))
            return false;
        int error = 0;
        socklen_t size = sizeof error;
        if (::getsockopt(socket.get(), SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0)
            return false;
    }
    // A send that fails still leaves the answer to be read: the holder may
    // have answered and hung up before the whole call went (EPIPE, with no
    // SIGPIPE to end this process).
    const QByteArray call = encodeRequest(m_request);
    for (qsizetype sent = 0; sent < call.size();) {
        const ssize_t n = ::send(socket.get(), call.constData() + sent, size_t(call.size() - sent), MSG_NOSIGNAL);
        if (n > 0)
            sent += n;
        else if (n < 0 && errno != EINTR && (errno != EAGAIN || !waitFor(socket.get(), POLLOUT, deadline)))
            break;
    }
    // A queued call proves nothing: the kernel takes it for a stopped process
    // too. Only the holder's answer does.
    while (waitFor(socket.get(), POLLIN, deadline)) {
        char answer = 0;
        const ssize_t got = ::recv(socket.get(), &answer, 1, 0);
        if (got == 1)
            return answer == kAnswer;
        if (got == 0 || (errno != EINTR && errno != EAGAIN))
            return false;
    }
    return false;
}
