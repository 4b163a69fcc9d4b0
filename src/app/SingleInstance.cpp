#include "app/SingleInstance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QThread>

#if defined(Q_OS_UNIX)
#include <unistd.h>
#else
#include <QRegularExpression>
#endif

SingleInstance::SingleInstance(const QString& key, QObject* parent)
    : QObject(parent), m_key(key), m_lock(placeFor(key) + QStringLiteral(".lock"))
{
    // A live holder keeps its lock however long it runs; only a dead one's is stale.
    m_lock.setStaleLockTime(0);
    connect(&m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = m_server.nextPendingConnection()) {
            socket->disconnectFromServer();
            socket->deleteLater();
        }
        emit activationRequested();
    });
}

SingleInstance::~SingleInstance() = default;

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

bool SingleInstance::listen()
{
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
#if defined(Q_OS_UNIX)
    const QString name = placeFor(m_key);
#else
    const QString name = m_key;
#endif
    // A socket file left by a crashed run; the lock says nobody listens on it.
    QLocalServer::removeServer(name);
    return m_server.listen(name);
}

SingleInstance::Outcome SingleInstance::claim(int waitMs)
{
#if defined(Q_OS_UNIX)
    const QString name = placeFor(m_key);
#else
    const QString name = m_key;
#endif
    // The holder may be starting and not listen yet, or be gone since.
    const QDeadlineTimer deadline(waitMs);
    do {
        if (m_lock.tryLock(0)) {
            // Without the socket a second start could not find us; run anyway,
            // as the lock still keeps later starts off this folder.
            listen();
            return Outcome::First;
        }
        if (m_lock.error() != QLockFile::LockFailedError) {
            // The lock cannot be written at all (a read-only temporary
            // folder): one copy cannot be ensured, and refusing to start
            // would be worse.
            listen();
            return Outcome::First;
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
