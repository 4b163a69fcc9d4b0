#pragma once
// The one connection and the one recordset of the run, on SQLite. Callers
// never see <sqlite3.h>. No operation raises or shows anything: failures
// come back as false, -1 or the empty text. Each class has its own source
// file; DbSession.cpp holds the run's shared components and the held state,
// DatabaseFiles.cpp the copies and the blank database, and Engine.h what
// they share over SQLite.

#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

struct sqlite3;

namespace db {

// Puts user text between the single quotes of a statement literal: doubles
// every single quote (and drops NUL characters, which would cut the
// statement short). Every statement that carries user text uses it.
QString quoted(const QString& userText);

class DbConnection {
public:
    DbConnection();
    ~DbConnection();
    DbConnection(const DbConnection&) = delete;
    DbConnection& operator=(const DbConnection&) = delete;

    // Closes an open connection first. Never creates a missing file, and is
    // false for a file that is not a database of this engine.
    bool connectAccess(const QString& path, const QString& password = QString());
    bool isOpen() const;
    // Runs exactly one statement; a text holding a second statement is refused.
    bool executeSql(const QString& statement);
    // Rows the last successful executeSql inserted, changed or deleted.
    int changes() const;
    // The last statement failed because another program holds the file.
    bool lastFailureWasHeld() const;
    void close();

    sqlite3* handle() const { return m_db.get(); }

private:
    struct Closer {
        void operator()(sqlite3* db) const;
    };
    std::unique_ptr<sqlite3, Closer> m_db;
};

class DbRecordset {
public:
    enum Kind { Query = 1, Table = 2 };

    bool bind(DbConnection* connection);
    // A static snapshot of every row; the current record is the first.
    bool open(const QString& source, int kind);
    bool isOpen() const { return m_open; }
    int recordCount() const; // -1 when not open
    bool isEof() const;
    bool moveFirst();
    bool moveNext();
    bool readText(const QString& field, QString& out) const;
    bool readInt(const QString& field, int& out) const;
    bool readBool(const QString& field, bool& out) const;
    void close();

    // Fast access for large readers: the column index of a field (or -1),
    // and the readings above by that index, without a lookup per record.
    int fieldIndex(const QString& field) const;
    bool readText(int column, QString& out) const;
    bool readBool(int column, bool& out) const;
    // The cell of the current record as QVariant (null for NULL).
    const QVariant* cell(int column) const;

private:
    DbConnection* m_connection = nullptr;
    bool m_open = false;
    QStringList m_fields;
    // Row-major cells of the snapshot: one allocation instead of one per row.
    std::vector<QVariant> m_cells;
    int m_rowCount = 0;
    int m_pos = 0;
};

// Rolls back in its destructor unless committed.
class DbTransaction {
public:
    explicit DbTransaction(DbConnection& connection);
    ~DbTransaction();
    DbTransaction(const DbTransaction&) = delete;
    DbTransaction& operator=(const DbTransaction&) = delete;
    bool isActive() const { return m_active; }
    // Begun and not yet ended, by commit or by the engine giving it up.
    bool isOpen() const;
    bool commit();

private:
    DbConnection& m_connection;
    bool m_active = false;
};

// The shared components of the run.
DbConnection& connection();
DbRecordset& recordset();

// connectAccess to the path set by setSessionPath (AppState's dbPath), then
// bind the recordset. The result is the connect's.
bool openSession();
// Close the recordset, then the connection, when open.
void closeAll();
void setSessionPath(const QString& path);

// Another program holding the database: a busy or locked answer from the
// engine after the bounded wait for its lock. The first such answer calls the
// handler (the application tells the user there) and marks the database held;
// while it is held, new connections do not wait for the lock again, so one
// action that fails on it fails once, not after a wait per statement.
// Without a handler nothing is marked.
using HeldHandler = void (*)();
void setHeldHandler(HeldHandler handler);
HeldHandler heldHandler();
bool isHeld();
void clearHeld();

// How copyDatabase ended.
enum class CopyResult {
    Copied,
    NotADatabase, // the source is no database of this engine, or a damaged one
    Held,         // another program holds the source
    Failed,       // the source cannot be read or the copy cannot be written
};
// Copies the database at `from` as one consistent snapshot (it may be open,
// here or elsewhere) to `to + ".part"`, writes applicationId into the copy's
// header (the source keeps its own), flushes that to the disk and renames it
// to `to`. Nothing is left under either name when it fails.
CopyResult copyDatabase(const QString& from, const QString& to, std::int32_t applicationId);

// The application id (PRAGMA application_id) of the copies the program keeps
// of its bank before a wipe: the proof that a file in the backup folder is
// one of them, and so one it may remove when pruning. "TVBK" in ASCII.
constexpr std::int32_t kBackupApplicationId = 0x5456424B;

// The application id in the header of the database file at path, read
// without trusting the file: only a regular file is opened, for reading and
// without blocking, and only its header is read. None when the file cannot
// be read or is no database of this engine.
std::optional<std::int32_t> applicationIdOf(const QString& path);

// Writes the blank database to a temporary file beside path and renames it
// into place, so a crash or full disk never leaves a half-written file.
bool writeDatabaseTemplate(const QString& path);
// Removes what an interrupted writeDatabaseTemplate of path left beside it:
// temporary files of its name pattern holding the start of the blank
// database, nothing else. Returns how many were removed.
int removeTemplateLeftovers(const QString& path);
// The blank database's bytes.
QByteArray databaseTemplate();

} // namespace db
