#pragma once
// One running copy per user and data folder: the first start holds a lock
// file and listens on a local socket; a later start finds the lock held,
// knocks on the socket so the first comes to the front, and exits. A lock
// left by a crashed run is recognised as stale and taken over.

#include <QLocalServer>
#include <QLockFile>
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
    // Where the lock file and socket of a key go: the user's runtime folder
    // when there is one, the temporary folder otherwise.
    static QString placeFor(const QString& key);

    Outcome claim(int waitMs = 5000);

signals:
    void activationRequested();

private:
    bool listen();

    QString m_key;
    QLockFile m_lock;
    QLocalServer m_server;
};
