#pragma once
// One running copy per user and data folder: the first start holds a lock
// and listens on a local socket; a later start finds the lock held, knocks on
// the socket and exits once the first has answered that it comes to the
// front. A later start may carry a request (its own arguments, such as a
// draw to start), which the first receives with the call. The lock belongs
// to the running process (the system drops it when the process dies), so a
// crash leaves nothing that blocks the next start.
//
// A first copy that holds the lock but does not answer (frozen, stopped) is
// given a few seconds, never more: connecting and waiting for the answer
// both run against one deadline.
//
// What differs between systems lives in SingleInstance_posix.cpp and
// SingleInstance_windows.cpp, one of which the build takes.

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class QDeadlineTimer;

class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Outcome {
        First,      // this process runs, holding the lock
        Unlocked,   // this process runs, but no lock could be had; problem() says why
        HandedOver, // another one runs and answered that it comes to the front
        NoAnswer,   // another one holds the lock but did not answer in time
        TooLong,    // another one runs, but the request does not fit in a call: nothing was sent
    };

    // The key names both the lock file and the socket; see keyFor.
    explicit SingleInstance(const QString& key, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Per user and per data folder, however the folder is spelled.
    static QString keyFor(const QString& dataDir, const QString& user);
    static QString currentUser();
    // Where the lock file (path + ".lock") and the socket of a key go: a
    // folder only this user can create in and write to. Empty when there is
    // none, with the folder tried and the cause in *problem.
    static QString placeFor(const QString& key, QString* problem = nullptr);

    // What a later start asks of the running copy; empty to come to the front.
    void setRequest(const QStringList& request) { m_request = request; }
    Outcome claim(int waitMs = 5000);
    // For Unlocked: which folder or file failed, and how.
    QString problem() const { return m_problem; }

    // The call's bytes: the request's words, percent-encoded and separated
    // by spaces, and a line end. What no line end closes within kMaxCall
    // bytes is no request.
    static QByteArray encodeRequest(const QStringList& request);
    static QStringList decodeRequest(const QByteArray& call);
    // Whether the bytes a caller has sent so far make the whole call.
    static bool callComplete(const QByteArray& call);
    // The longest call, its line end included, for both sides: a later start
    // refuses a longer request before it sends anything (TooLong), and the
    // running copy reads no further than this, answers and hangs up. About
    // 900 Chinese characters, as each takes nine bytes once encoded.
    static constexpr int kMaxCall = 8192;
    static bool fitsInCall(const QStringList& request) { return encodeRequest(request).size() <= kMaxCall; }
    // How long the first copy waits for a caller's request before it takes
    // the call as a plain one: a stopped caller must not hold it up.
    static constexpr int kCallWaitMs = 3000;
    // Emits activationRequested from the event loop, not inside the call's
    // handling: what it starts (a draw) may run for a while.
    static void deliver(SingleInstance* instance, const QStringList& request);

signals:
    void activationRequested(const QStringList& request);

private:
    enum class Lock { Taken, Held, Unavailable };
    // One spelling for one folder where the system ignores case.
    static QString foldedCase(const QString& folder);

    Lock tryLock();
    void listen();
    // True once the holder has answered; false when nobody takes the call
    // or no answer comes before the deadline.
    bool knock(const QDeadlineTimer& deadline);

    // Knocks with a request of any length, as a caller of an earlier
    // version did, to show that the answer is read when the send fails.
    friend class TestLaunch;

    struct Platform;
    QString m_key;
    QString m_place;
    QString m_problem;
    QStringList m_request;
    std::unique_ptr<Platform> m_platform;
};
