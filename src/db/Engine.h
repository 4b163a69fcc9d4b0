#pragma once
// What the files of the database layer share below its interface: the
// prepared statement and how the engine's refusals are taken. Only db/
// includes it, so callers still never see <sqlite3.h>.

#include <QString>

#include <sqlite3.h>

#include <memory>

namespace db::detail {

struct StatementFinalizer {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

// Waits this long for another process's lock before a statement fails: long
// enough for another program's short write, short enough that a held file
// does not freeze the window.
constexpr int kBusyTimeoutMs = 1000;

// The engine's last answer on db was another program's lock.
bool answeredHeld(sqlite3* db);
// Called where the engine refused: notes a busy or locked answer.
void noteFailure(sqlite3* db);
// Prepares the one statement of text. Refused: empty text, a NUL (SQLite
// would silently ignore what follows it), a syntax error, and any second
// statement after the first; blanks, semicolons and comments may follow.
Statement prepareOne(sqlite3* db, const QString& text);
// SQLite accepts an empty file, and garbage fails only when the schema is
// first read, so check the header and then read the schema for real.
bool hasDatabaseHeader(const QString& path);

} // namespace db::detail
