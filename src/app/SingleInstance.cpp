#include "app/SingleInstance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#if defined(Q_OS_UNIX)
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#else
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QRegularExpression>
#endif

#if defined(Q_OS_UNIX)
namespace {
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

// The folder must be this user's alone, or another user could hold our lock
// or answer in our place.
bool isPrivateFolder(const QString& dir)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(dir).constData(), &info) == 0 && S_ISDIR(info.st_mode) &&
           info.st_uid == ::getuid() && (info.st_mode & 077) == 0;
}
} // namespace

struct SingleInstance::Platform {
    Fd lock;
    Fd server;
    std::unique_ptr<QSocketNotifier> notifier;
};
#else
struct SingleInstance::Platform {
    std::unique_ptr<QLockFile> lock;
    QLocalServer server;
};
#endif

SingleInstance::SingleInstance(const QString& key, QObject* parent)
    : QObject(parent), m_key(key), m_place(placeFor(key)), m_platform(std::make_unique<Platform>())
{
}

SingleInstance::~SingleInstance()
{
#if defined(Q_OS_UNIX)
    // The lock file stays: removing it could let two starts lock two different
    // files. The socket goes, as nobody answers on it any more.
    if (m_platform->server.get() >= 0)
        ::unlink(QFile::encodeName(m_place).constData());
#endif
}

QString SingleInstance::keyFor(const QString& dataDir, const QString& user)
{
    QString folder = QDir::cleanPath(QDir(dataDir).absolutePath());
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    if (!canonical.isEmpty())
        folder = canonical;
#if defined(Q_OS_WIN)
    folder = folder.toLower();
#endif
    const QByteArray hash = QCryptographicHash::hash(folder.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    return QStringLiteral("tarvin-%1-%2").arg(user, QString::fromLatin1(hash));
}

QString SingleInstance::currentUser()
{
#if defined(Q_OS_UNIX)
    return QString::number(::getuid());
#else
    QString name = qEnvironmentVariable("USERNAME");
    name.remove(QRegularExpression(QStringLiteral("[^A-Za-z0-9_.-]")));
    return name;
#endif
}

QString SingleInstance::placeFor(const QString& key)
{
#if defined(Q_OS_UNIX)
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && isPrivateFolder(runtime))
        return QDir(runtime).filePath(key);
    // A folder of our own in the shared temporary folder.
    const QString own = QDir(QDir::tempPath()).filePath(QStringLiteral("tarvin-%1").arg(::getuid()));
    ::mkdir(QFile::encodeName(own).constData(), 0700);
    return isPrivateFolder(own) ? QDir(own).filePath(key) : QString();
#else
    return QDir(QDir::tempPath()).filePath(key);
#endif
}

SingleInstance::Lock SingleInstance::tryLock()
{
    if (m_place.isEmpty())
        return Lock::Unavailable;
    const QString path = m_place + QStringLiteral(".lock");
#if defined(Q_OS_UNIX)
    if (m_platform->lock.get() >= 0)
        return Lock::Taken;
    Fd fd(::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (fd.get() < 0)
        return Lock::Unavailable;
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) == 0) {
        m_platform->lock.reset(fd.release());
        return Lock::Taken;
    }
    const int error = errno;
    return error == EWOULDBLOCK ? Lock::Held : Lock::Unavailable;
#else
    auto& lock = m_platform->lock;
    if (!lock) {
        lock = std::make_unique<QLockFile>(path);
        // A live holder keeps its lock however long it runs; only a dead one's is stale.
        lock->setStaleLockTime(0);
    }
    if (lock->tryLock(0))
        return Lock::Taken;
    return lock->error() == QLockFile::LockFailedError ? Lock::Held : Lock::Unavailable;
#endif
}

void SingleInstance::listen()
{
#if defined(Q_OS_UNIX)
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
        // A knock is the whole message.
        bool knocked = false;
        while (true) {
            const int client = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (client < 0)
                break;
            ::close(client);
            knocked = true;
        }
        if (knocked)
            emit activationRequested();
    });
#else
    QLocalServer& server = m_platform->server;
    connect(&server, &QLocalServer::newConnection, this, [this, &server] {
        while (QLocalSocket* socket = server.nextPendingConnection()) {
            socket->disconnectFromServer();
            socket->deleteLater();
        }
        emit activationRequested();
    });
    server.setSocketOptions(QLocalServer::UserAccessOption);
    QLocalServer::removeServer(m_key);
    server.listen(m_key);
#endif
}

bool SingleInstance::knock()
{
#if defined(Q_OS_UNIX)
    sockaddr_un address;
    if (!toAddress(m_place, &address))
        return false;
    Fd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    // A local connect completes at once, or fails at once when nobody listens.
    return socket.get() >= 0 && ::connect(socket.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
#else
    QLocalSocket socket;
    socket.connectToServer(m_key);
    if (!socket.waitForConnected(500))
        return false;
    socket.disconnectFromServer();
    return true;
#endif
}

SingleInstance::Outcome SingleInstance::claim(int waitMs)
{
    // The holder may be starting and not listen yet, or be gone since.
    const QDeadlineTimer deadline(waitMs);
    do {
        switch (tryLock()) {
        case Lock::Taken:
            // Without the socket a second start could not find us; run anyway,
            // as the lock still keeps later starts off this folder.
            listen();
            return Outcome::First;
        case Lock::Unavailable:
            // No lock can be made (no private folder for it): one copy cannot
            // be ensured, and refusing to start would be worse.
            return Outcome::First;
        case Lock::Held:
            break;
        }
        if (knock())
            return Outcome::HandedOver;
        QThread::msleep(100);
    } while (!deadline.hasExpired());
    return Outcome::NoAnswer;
}
