#include "startup/SingleInstance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QThread>

QString SingleInstance::keyFor(const QString& dataDir, const QString& user)
{
    QString folder = QDir::cleanPath(QDir(dataDir).absolutePath());
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    if (!canonical.isEmpty())
        folder = canonical;
    folder = foldedCase(folder);
    const QByteArray hash = QCryptographicHash::hash(folder.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    return QStringLiteral("tarvin-%1-%2").arg(user, QString::fromLatin1(hash));
}

QByteArray SingleInstance::encodeRequest(const QStringList& request)
{
    QList<QByteArray> words;
    for (const QString& word : request)
        words << word.toUtf8().toPercentEncoding();
    return words.join(' ') + '\n';
}

QStringList SingleInstance::decodeRequest(const QByteArray& call)
{
    const qsizetype end = call.indexOf('\n');
    if (end < 0)
        return {};
    QStringList request;
    for (const QByteArray& word : call.left(end).split(' '))
        if (!word.isEmpty())
            request << QString::fromUtf8(QByteArray::fromPercentEncoding(word));
    return request;
}

void SingleInstance::deliver(SingleInstance* instance, const QStringList& request)
{
    QMetaObject::invokeMethod(
        instance, [instance, request] { emit instance->activationRequested(request); }, Qt::QueuedConnection);
}

bool SingleInstance::callComplete(const QByteArray& call)
{
    return call.contains('\n') || call.size() >= kMaxCall;
}

SingleInstance::Outcome SingleInstance::claim(int waitMs)
{
    const QDeadlineTimer deadline(waitMs);
    do {
        switch (tryLock()) {
        case Lock::Taken:
            // Without the socket a second start could not find us; run anyway,
            // as the lock still keeps later starts off this folder.
            listen();
            return Outcome::First;
        case Lock::Unavailable:
            return Outcome::Unlocked;
        case Lock::Held:
            // Sent, it would be cut short at the running copy's limit and
            // taken for a plain call: the draw asked for would be lost unsaid.
            if (!fitsInCall(m_request))
                return Outcome::TooLong;
            break;
        }
        if (knock(deadline))
            return Outcome::HandedOver;
        // The holder may be starting and not listen yet, or be gone since.
        QThread::msleep(static_cast<unsigned long>(qBound(qint64(0), deadline.remainingTime(), qint64(100))));
    } while (!deadline.hasExpired());
    return Outcome::NoAnswer;
}
