/*
 * Wraps one SQLite connection and the statement helpers the other database files share.
 * connectAccess checks the file header, opens the file read-write, sets the lock wait (none while
 * the database is marked held) and probes the schema before keeping the handle. executeSql and
 * DbRecordset::open both go through prepareOne, which refuses a text carrying a second statement.
 * Failures pass through noteFailure, and answeredHeld reads the connection's last error code.
 */
#include "db/Database.h"

#include "db/Engine.h"
#include "db/SystemFiles.h"

#include <QFile>

#include <cstring>

namespace db {

namespace detail {

bool answeredHeld(sqlite3* db)
{
    // The mask keeps the primary result code, so extended busy or locked codes count as held too;
    // a null handle never does.
    const int code = db ? sqlite3_errcode(db) & 0xff : SQLITE_OK;
    return code == SQLITE_BUSY || code == SQLITE_LOCKED;
}

Statement prepareOne(sqlite3* db, const QString& text)
{
    if (!db || text.contains(QChar(0)))
        return {};
    const QByteArray sql = text.toUtf8();
    const char* tail = nullptr;
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &raw, &tail) != SQLITE_OK) {
        noteFailure(db);
        sqlite3_finalize(raw);
        return {};
    }
    Statement statement(raw);
    if (!statement)
        return {};
    // Bytes left after the first statement: for "select 1; " the tail points at the trailing blank
    // and rest is 1. The second prepare then yields no statement, so the text is accepted; "select
    // 1; select 2" is refused.
    const int rest = int(sql.constData() + sql.size() - tail);
    if (rest > 0) {
        sqlite3_stmt* second = nullptr;
        const int rc = sqlite3_prepare_v2(db, tail, rest, &second, nullptr);
        const bool onlyBlanks = rc == SQLITE_OK && second == nullptr;
        sqlite3_finalize(second);
        if (!onlyBlanks)
            return {};
    }
    return statement;
}

bool hasDatabaseHeader(const QString& path)
{
    static const char kMagic[] = "SQLite format 3"; // 15 characters and the NUL
    // Regular files only: SQLite would wait on a pipe in the bank's place.
    QFile file;
    if (sysfiles::openRegularFile(path, file) != sysfiles::Opened::File)
        return false;
    char header[16];
    return file.read(header, sizeof header) == sizeof header && std::memcmp(header, kMagic, sizeof header) == 0;
}

} // namespace detail

using namespace detail;

// Adds no surrounding quotes: "O'Neil" becomes "O''Neil", which the caller places inside '...'.
QString quoted(const QString& userText)
{
    QString out;
    out.reserve(userText.size() + 8);
    for (const QChar c : userText) {
        if (c == QChar(0))
            continue;
        out += c;
        if (c == u'\'')
            out += c;
    }
    return out;
}

void DbConnection::Closer::operator()(sqlite3* db) const
{
    sqlite3_close_v2(db);
}

DbConnection::DbConnection() = default;
DbConnection::~DbConnection() = default;

// The password has no meaning for SQLite files; it is accepted and ignored.
bool DbConnection::connectAccess(const QString& path, const QString& /*password*/)
{
    close();
    if (path.isEmpty() || path.contains(QChar(0)) || !hasDatabaseHeader(path))
        return false;

    sqlite3* raw = nullptr;
    // SQLite takes file names in UTF-8 on every platform, not in the local code page.
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &raw, SQLITE_OPEN_READWRITE, nullptr);
    std::unique_ptr<sqlite3, Closer> db(raw);
    if (rc != SQLITE_OK || !db)
        return false;
    // While the database is held, a zero wait makes each busy statement fail at once.
    sqlite3_busy_timeout(db.get(), isHeld() ? 0 : kBusyTimeoutMs);

    // The header check only compares the magic bytes; stepping a real query proves the schema can
    // be read before the handle is kept.
    Statement probe = prepareOne(db.get(), QStringLiteral("select count(*) from sqlite_master"));
    if (!probe)
        return false;
    if (sqlite3_step(probe.get()) != SQLITE_ROW) {
        noteFailure(db.get());
        return false;
    }
    probe.reset();
    m_db = std::move(db);
    return true;
}

bool DbConnection::isOpen() const
{
    return m_db != nullptr;
}

bool DbConnection::executeSql(const QString& statement)
{
    Statement prepared = prepareOne(m_db.get(), statement);
    if (!prepared)
        return false;
    int rc;
    // Any rows the statement returns are stepped through and dropped.
    while ((rc = sqlite3_step(prepared.get())) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE)
        noteFailure(m_db.get());
    return rc == SQLITE_DONE;
}

int DbConnection::changes() const
{
    return m_db ? sqlite3_changes(m_db.get()) : 0;
}

bool DbConnection::lastFailureWasHeld() const
{
    return answeredHeld(m_db.get());
}

void DbConnection::close()
{
    m_db.reset();
}

} // namespace db
