// One running copy on Windows: a lock file and a named local socket, both in
// the user's own temporary folder.

#include "startup/SingleInstance.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QRegularExpression>
#include <QTimer>

#include <memory>

#include <windows.h>

namespace {
// What the running copy answers to a knock: it has taken the call.
constexpr char kAnswer = '1';
} // namespace

struct SingleInstance::Platform {
    std::unique_ptr<QLockFile> lock;
    QLocalServer server;
};

namespace {
// Each caller is read as its bytes come, never waited for: a caller stopped
// halfway holds up nothing but its own call.
void takeCall(SingleInstance* instance, QLocalSocket* socket)
{
    auto* timer = new QTimer(socket);
    timer->setSingleShot(true);
    auto got = std::make_shared<QByteArray>();
    auto done = std::make_shared<bool>(false);
    const auto finish = [instance, socket, got, done] {
        if (*done)
            return;
        *done = true;
        // What a caller sent just before it hung up is still its call.
        if (!SingleInstance::callComplete(*got))
            got->append(socket->read(SingleInstance::kMaxCall - got->size()));
        if (socket->state() == QLocalSocket::UnconnectedState) {
            // The caller is gone already: nobody to answer.
            socket->deleteLater();
        } else {
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            socket->write(&kAnswer, 1);
            // Closes once the answer is written.
            socket->disconnectFromServer();
        }
        SingleInstance::deliver(instance, SingleInstance::decodeRequest(*got));
    };
    const auto read = [socket, got, finish] {
        while (!SingleInstance::callComplete(*got) && socket->bytesAvailable() > 0)
            got->append(socket->read(SingleInstance::kMaxCall - got->size()));
        if (SingleInstance::callComplete(*got))
            finish();
    };
    QObject::connect(socket, &QLocalSocket::readyRead, socket, read);
    QObject::connect(socket, &QLocalSocket::disconnected, socket, finish);
    QObject::connect(timer, &QTimer::timeout, socket, finish);
    timer->start(SingleInstance::kCallWaitMs);
    read();
}
} // namespace

SingleInstance::SingleInstance(const QString& key, QObject* parent)
    : QObject(parent), m_key(key), m_platform(std::make_unique<Platform>())
{
    m_place = placeFor(key, &m_problem);
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::foldedCase(const QString& folder)
{
    return folder.toLower();
}

QString SingleInstance::currentUser()
{
    QString name = qEnvironmentVariable("USERNAME");
    name.remove(QRegularExpression(QStringLiteral("[^A-Za-z0-9_.-]")));
    return name;
}

QString SingleInstance::placeFor(const QString& key, QString* problem)
{
    // %TEMP% lies in the user's own profile.
    const QString temp = QDir::tempPath();
    if (QDir(temp).exists())
        return QDir(temp).filePath(key);
    if (problem)
        *problem = QStringLiteral("“%1”不存在").arg(QDir::toNativeSeparators(temp));
    return QString();
}

SingleInstance::Lock SingleInstance::tryLock()
{
    if (m_place.isEmpty())
        return Lock::Unavailable;
    auto& lock = m_platform->lock;
    if (!lock) {
        lock = std::make_unique<QLockFile>(m_place + QStringLiteral(".lock"));
        // A live holder keeps its lock however long it runs; only a dead one's is stale.
        lock->setStaleLockTime(0);
    }
    if (lock->tryLock(0))
        return Lock::Taken;
    // A lock that names this very process was left by a copy that died, and
    // whose process ID the system has handed to this one since (after a
    // restart, or as Wine does at once): QLockFile takes it for a live holder.
    qint64 holder = 0;
    if (lock->error() == QLockFile::LockFailedError && lock->getLockInfo(&holder, nullptr, nullptr) &&
        holder == QCoreApplication::applicationPid() && lock->removeStaleLockFile() && lock->tryLock(0))
        return Lock::Taken;
    if (lock->error() == QLockFile::LockFailedError)
        return Lock::Held;
    m_problem = QStringLiteral("“%1”无法写入").arg(QDir::toNativeSeparators(m_place + QStringLiteral(".lock")));
    return Lock::Unavailable;
}

void SingleInstance::listen()
{
    QLocalServer& server = m_platform->server;
    connect(&server, &QLocalServer::newConnection, this, [this, &server] {
        while (QLocalSocket* socket = server.nextPendingConnection())
            takeCall(this, socket);
    });
    server.setSocketOptions(QLocalServer::UserAccessOption);
    QLocalServer::removeServer(m_key);
    server.listen(m_key);
}

bool SingleInstance::knock(const QDeadlineTimer& deadline)
{
    QLocalSocket socket;
    socket.connectToServer(m_key);
    if (!socket.waitForConnected(static_cast<int>(qMax(qint64(0), deadline.remainingTime()))))
        return false;
    // Windows gives the foreground only to the program the user works in, or
    // to one it allows: this start, run from the slide show, allows the
    // running copy to come to the front over it.
    AllowSetForegroundWindow(ASFW_ANY);
    socket.write(encodeRequest(m_request));
    // False as well when the bytes went at once; the answer tells.
    socket.waitForBytesWritten(static_cast<int>(qMax(qint64(0), deadline.remainingTime())));
    // A connection the system queued proves nothing; only the holder's answer does.
    while (socket.bytesAvailable() < 1) {
        if (!socket.waitForReadyRead(static_cast<int>(qMax(qint64(0), deadline.remainingTime()))))
            return false;
    }
    char answer = 0;
    return socket.read(&answer, 1) == 1 && answer == kAnswer;
}
