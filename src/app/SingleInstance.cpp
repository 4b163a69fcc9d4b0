#include "app/SingleInstance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QThread>

#if defined(Q_OS_UNIX)
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#else
#include <QLockFile>
#include <QRegularExpression>
#endif

SingleInstance::SingleInstance(const QString& key, QObject* parent) : QObject(parent), m_key(key)
{
    connect(&m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = m_server.nextPendingConnection()) {
            socket->disconnectFromServer();
            socket->deleteLater();
        }
        emit activationRequested();
    });
}

SingleInstance::~SingleInstance()
{
    m_server.close();
#if defined(Q_OS_UNIX)
    // The file stays: removing it could let two starts lock two different files.
    if (m_lockFd >= 0)
        ::close(m_lockFd);
#endif
}

SingleInstance::Lock SingleInstance::tryLock()
{
    const QString path = placeFor(m_key) + QStringLiteral(".lock");
#if defined(Q_OS_UNIX)
    if (m_lockFd >= 0)
        return Lock::Taken;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return Lock::Unavailable;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        m_lockFd = fd;
        return Lock::Taken;
    }
    const int error = errno;
    ::close(fd);
    return error == EWOULDBLOCK ? Lock::Held : Lock::Unavailable;
#else
    if (!m_lock) {
        m_lock = std::make_unique<QLockFile>(path);
        // A live holder keeps its lock however long it runs; only a dead one's is stale.
        m_lock->setStaleLockTime(0);
    }
    if (m_lock->tryLock(0))
        return Lock::Taken;
    return m_lock->error() == QLockFile::LockFailedError ? Lock::Held : Lock::Unavailable;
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
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir() && QFileInfo(runtime).isWritable())
        return QDir(runtime).filePath(key);
#endif
    return QDir(QDir::tempPath()).filePath(key);
}

QString SingleInstance::socketName() const
{
#if defined(Q_OS_UNIX)
    return placeFor(m_key); // a file in a folder of the user's own
#else
    return m_key;
#endif
}

bool SingleInstance::listen()
{
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    const QString name = socketName();
    // A socket file left by a crashed run; the lock says nobody listens on it.
    QLocalServer::removeServer(name);
    return m_server.listen(name);
}

SingleInstance::Outcome SingleInstance::claim(int waitMs)
{
    const QString name = socketName();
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
            // The lock cannot be made at all (a read-only temporary folder):
            // one copy cannot be ensured, and refusing to start would be worse.
            return Outcome::First;
        case Lock::Held:
            break;
        }
        QLocalSocket socket;
        socket.connectToServer(name);
        if (socket.waitForConnected(500)) {
            socket.write("show\n");
            socket.waitForBytesWritten(500);
            socket.disconnectFromServer();
            return Outcome::HandedOver;
        }
        QThread::msleep(100);
    } while (!deadline.hasExpired());
    return Outcome::NoAnswer;
}
