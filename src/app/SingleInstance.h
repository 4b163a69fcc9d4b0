#pragma once
// One running copy per user and data folder: the first start holds a lock
// and listens on a local socket; a later start finds the lock held, knocks on
// the socket so the first comes to the front, and exits. The lock belongs to
// the running process (the system drops it when the process dies), so a
// crash leaves nothing that blocks the next start.
//
// On Unix the lock and the socket are plain system calls: Qt's network
// library would cost every start milliseconds of loading for one socket.

#include <QObject>
#include <QString>

#include <memory>

class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Outcome {
        First,      // this process runs
        HandedOver, // another one runs and was asked to come to the front
        NoAnswer,   // another one holds the lock but does not answer
    };

    // The key names both the lock file and the socket; see keyFor.
    explicit SingleInstance(const QString& key, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Per user and per data folder, however the folder is spelled.
    static QString keyFor(const QString& dataDir, const QString& user);
    static QString currentUser();
    // Where the lock file (path + ".lock") and the socket of a key go: a
    // folder only this user can write to. Empty when there is none.
    static QString placeFor(const QString& key);

    Outcome claim(int waitMs = 5000);

signals:
    void activationRequested();

private:
    enum class Lock { Taken, Held, Unavailable };
    Lock tryLock();
    void listen();
    bool knock();

    struct Platform;
    QString m_key;
    QString m_place;
    std::unique_ptr<Platform> m_platform;
};
