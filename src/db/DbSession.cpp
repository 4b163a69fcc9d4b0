#include "db/Database.h"

#include "db/Engine.h"

#include <QCoreApplication>
#include <QThread>

#include <atomic>

namespace db {

namespace {

struct HeldState {
    // Read by connections on other threads too.
    std::atomic<bool> held{false};
    HeldHandler handler = nullptr;
};

HeldState& heldState()
{
    static HeldState state; // set and cleared on the window's thread only
    return state;
}

// The database file of the session (AppState's dbPath).
QString& sessionPath()
{
    static QString path;
    return path;
}

} // namespace

void detail::noteFailure(sqlite3* db)
{
    // The handler shows a box: only the window's thread may. Work on another
    // thread (an import with its own connection) fails on its own terms.
    const QCoreApplication* app = QCoreApplication::instance();
    if (!answeredHeld(db) || !app || QThread::currentThread() != app->thread())
        return;
    HeldState& state = heldState();
    if (state.held || !state.handler)
        return;
    state.held = true;
    if (state.handler)
        state.handler();
}

DbConnection& connection()
{
    static DbConnection instance;
    return instance;
}

DbRecordset& recordset()
{
    static DbRecordset instance;
    return instance;
}

bool openSession()
{
    const bool connected = connection().connectAccess(sessionPath(), QString());
    recordset().bind(&connection());
    return connected;
}

void closeAll()
{
    if (recordset().isOpen())
        recordset().close();
    if (connection().isOpen())
        connection().close();
}

void setSessionPath(const QString& path)
{
    sessionPath() = path;
}

void setHeldHandler(HeldHandler handler)
{
    heldState().handler = handler;
}

HeldHandler heldHandler()
{
    return heldState().handler;
}

bool isHeld()
{
    return heldState().held;
}

void clearHeld()
{
    heldState().held = false;
}

} // namespace db
