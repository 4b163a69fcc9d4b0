#include "db/Database.h"

#include "db/Engine.h"

namespace db {

namespace {

struct HeldState {
    bool held = false;
    HeldHandler handler = nullptr;
};

HeldState& heldState()
{
    static HeldState state; // the UI thread's only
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
    if (!answeredHeld(db))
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
