#include "db/Database.h"

#include "db/FileReplace.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <sqlite3.h>

#include <cstring>

namespace db {

// The blank database, generated at build time by tools/mktemplate.
extern const unsigned char kTemplateBytes[];
extern const unsigned long kTemplateSize;

namespace {

struct StatementFinalizer {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

// Waits this long for another process's lock before a statement fails: long
// enough for another program's short write, short enough that a held file
// does not freeze the window.
constexpr int kBusyTimeoutMs = 1000;

struct HeldState {
    bool held = false;
    HeldHandler handler = nullptr;
};

HeldState& heldState()
{
    static HeldState state; // the UI thread's only
    return state;
}

bool answeredHeld(sqlite3* db)
{
    const int code = db ? sqlite3_errcode(db) & 0xff : SQLITE_OK;
    return code == SQLITE_BUSY || code == SQLITE_LOCKED;
}

// Called where the engine refused: notes a busy or locked answer.
void noteFailure(sqlite3* db)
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

// Prepares the one statement of text. Refused: empty text, a NUL (SQLite
// would silently ignore what follows it), a syntax error, and any second
// statement after the first; blanks, semicolons and comments may follow.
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

bool isPlainIdentifier(const QString& name)
{
    if (name.isEmpty() || name.size() > 128)
        return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name.at(i).unicode();
        const bool letter = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_';
        const bool digit = c >= u'0' && c <= u'9';
        if (!letter && !(digit && i > 0))
            return false;
    }
    return true;
}

// SQLite accepts an empty file, and garbage fails only when the schema is
// first read, so check the header and then read the schema for real.
bool hasDatabaseHeader(const QString& path)
{
    static const char kMagic[] = "SQLite format 3"; // 15 characters and the NUL
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return false;
    char header[16];
    return file.read(header, sizeof header) == sizeof header && std::memcmp(header, kMagic, sizeof header) == 0;
}

struct ConnectionCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using Connection = std::unique_ptr<sqlite3, ConnectionCloser>;

CopyResult copyFailure(int code)
{
    switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return CopyResult::Held;
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
        return CopyResult::NotADatabase;
    default:
        return CopyResult::Failed;
    }
}

// The snapshot of `from` written into the new file `to`.
CopyResult backUpInto(const QString& from, const QString& to)
{
    // SQLite would take an empty or foreign file for a new database.
    if (!hasDatabaseHeader(from))
        return QFileInfo(from).isReadable() ? CopyResult::NotADatabase : CopyResult::Failed;

    sqlite3* raw = nullptr;
    // Read-write where allowed, so that a journal left by a crash is played
    // back before the copy is read.
    int rc = sqlite3_open_v2(from.toUtf8().constData(), &raw, SQLITE_OPEN_READWRITE, nullptr);
    const Connection source(raw);
    if (rc != SQLITE_OK)
        return copyFailure(rc);
    sqlite3_busy_timeout(source.get(), kBusyTimeoutMs);
    raw = nullptr;
    rc = sqlite3_open_v2(to.toUtf8().constData(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    Connection target(raw);
    if (rc != SQLITE_OK)
        return CopyResult::Failed;
    sqlite3_backup* backup = sqlite3_backup_init(target.get(), "main", source.get(), "main");
    if (!backup)
        return CopyResult::Failed;
    // All pages in one step: one read transaction, so one consistent state.
    const int stepped = sqlite3_backup_step(backup, -1);
    const int finished = sqlite3_backup_finish(backup);
    if (stepped != SQLITE_DONE)
        return copyFailure(stepped);
    return finished == SQLITE_OK ? CopyResult::Copied : CopyResult::Failed;
}

} // namespace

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

// ---------------------------------------------------------------- connection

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
    sqlite3_busy_timeout(db.get(), isHeld() ? 0 : kBusyTimeoutMs);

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

// ----------------------------------------------------------------- recordset

bool DbRecordset::bind(DbConnection* connection)
{
    m_connection = connection;
    return true;
}

bool DbRecordset::open(const QString& source, int kind)
{
    close();
    if (!m_connection || !m_connection->isOpen() || source.isEmpty())
        return false;

    QString sql;
    if (kind == Query) {
        sql = source;
    } else if (kind == Table) {
        if (!isPlainIdentifier(source))
            return false;
        sql = QStringLiteral("select * from \"%1\"").arg(source);
    } else {
        return false;
    }

    Statement statement = prepareOne(m_connection->handle(), sql);
    // A recordset only reads: a statement that writes is not run through it.
    if (!statement || !sqlite3_stmt_readonly(statement.get()))
        return false;
    sqlite3_stmt* st = statement.get();

    const int columns = sqlite3_column_count(st);
    QStringList fields;
    fields.reserve(columns);
    for (int c = 0; c < columns; ++c)
        fields.append(QString::fromUtf8(sqlite3_column_name(st, c)));

    std::vector<QVariant> cells;
    cells.reserve(size_t(columns) * 64);
    int rows = 0;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        for (int c = 0; c < columns; ++c) {
            switch (sqlite3_column_type(st, c)) {
            case SQLITE_INTEGER:
                cells.emplace_back(qint64(sqlite3_column_int64(st, c)));
                break;
            case SQLITE_FLOAT:
                cells.emplace_back(sqlite3_column_double(st, c));
                break;
            case SQLITE_TEXT: {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
                cells.emplace_back(QString::fromUtf8(text, sqlite3_column_bytes(st, c)));
                break;
            }
            case SQLITE_BLOB: {
                const auto* data = static_cast<const char*>(sqlite3_column_blob(st, c));
                cells.emplace_back(QByteArray(data, sqlite3_column_bytes(st, c)));
                break;
            }
            default:
                cells.emplace_back();
                break;
            }
        }
        ++rows;
    }
    if (rc != SQLITE_DONE) {
        noteFailure(m_connection->handle());
        return false;
    }

    m_fields = std::move(fields);
    m_cells = std::move(cells);
    m_rowCount = rows;
    m_pos = 0;
    m_open = true;
    return true;
}

int DbRecordset::recordCount() const
{
    return m_open ? m_rowCount : -1;
}

bool DbRecordset::isEof() const
{
    return !m_open || m_pos >= m_rowCount;
}

bool DbRecordset::moveFirst()
{
    if (!m_open || m_rowCount == 0)
        return false;
    m_pos = 0;
    return true;
}

bool DbRecordset::moveNext()
{
    if (isEof())
        return false;
    ++m_pos;
    return true;
}

int DbRecordset::fieldIndex(const QString& field) const
{
    for (qsizetype i = 0; i < m_fields.size(); ++i) {
        if (m_fields.at(i).compare(field, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

const QVariant* DbRecordset::cell(int column) const
{
    if (isEof() || column < 0 || column >= m_fields.size())
        return nullptr;
    return &m_cells[size_t(m_pos) * size_t(m_fields.size()) + size_t(column)];
}

bool DbRecordset::readText(const QString& field, QString& out) const
{
    return readText(fieldIndex(field), out);
}

bool DbRecordset::readText(int column, QString& out) const
{
    out.clear();
    const QVariant* value = cell(column);
    if (!value)
        return false;
    switch (value->typeId()) {
    case QMetaType::UnknownType:
        return true;
    case QMetaType::QString:
        out = value->toString();
        return true;
    case QMetaType::LongLong:
        out = QString::number(value->toLongLong());
        return true;
    case QMetaType::Double:
        out = QString::number(value->toDouble(), 'g', 15);
        return true;
    default:
        return false;
    }
}

bool DbRecordset::readInt(const QString& field, int& out) const
{
    const QVariant* value = cell(fieldIndex(field));
    if (!value)
        return false;
    if (value->isNull()) {
        out = 0;
        return true;
    }
    if (value->typeId() != QMetaType::LongLong)
        return false;
    // Of a 64-bit integer, the low 32 bits.
    out = int(quint32(quint64(value->toLongLong())));
    return true;
}

bool DbRecordset::readBool(const QString& field, bool& out) const
{
    return readBool(fieldIndex(field), out);
}

bool DbRecordset::readBool(int column, bool& out) const
{
    out = false;
    const QVariant* value = cell(column);
    if (!value)
        return false;
    switch (value->typeId()) {
    case QMetaType::UnknownType:
        return true;
    case QMetaType::LongLong:
        out = value->toLongLong() != 0;
        return true;
    case QMetaType::Double:
        out = value->toDouble() != 0.0;
        return true;
    case QMetaType::QString: {
        // A number stored as text still reads as a number; other text fails.
        bool ok = false;
        const double number = value->toString().trimmed().toDouble(&ok);
        out = ok && number != 0.0;
        return ok;
    }
    default:
        return false;
    }
}

void DbRecordset::close()
{
    m_open = false;
    m_fields.clear();
    m_cells.clear();
    m_cells.shrink_to_fit();
    m_rowCount = 0;
    m_pos = 0;
}

// -------------------------------------------------------------- transaction

DbTransaction::DbTransaction(DbConnection& connection) : m_connection(connection)
{
    m_active = m_connection.executeSql(QStringLiteral("BEGIN"));
}

DbTransaction::~DbTransaction()
{
    if (m_active)
        m_connection.executeSql(QStringLiteral("ROLLBACK"));
}

bool DbTransaction::isOpen() const
{
    // Some failures (a full disk, an I/O error, no memory) make the engine
    // roll the whole transaction back on its own.
    return m_active && m_connection.handle() && !sqlite3_get_autocommit(m_connection.handle());
}

bool DbTransaction::commit()
{
    if (!m_active || !m_connection.executeSql(QStringLiteral("COMMIT")))
        return false;
    m_active = false;
    return true;
}

// ------------------------------------------------------------------- session

namespace {
QString& sessionPath()
{
    static QString path;
    return path;
}
} // namespace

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

// ---------------------------------------------------------------------- copy

CopyResult copyDatabase(const QString& from, const QString& to)
{
    if (from.isEmpty() || to.isEmpty() || from.contains(QChar(0)) || to.contains(QChar(0)) || QFileInfo::exists(to))
        return CopyResult::Failed;
    const QString part = to + QStringLiteral(".part");
    const auto removePart = [&part] {
        QFile::remove(part);
        QFile::remove(part + QStringLiteral("-journal"));
    };
    removePart();
    CopyResult result = backUpInto(from, part);
    if (result == CopyResult::Copied && !(files::syncToDisk(part) && files::replaceWith(part, to)))
        result = CopyResult::Failed;
    if (result != CopyResult::Copied)
        removePart();
    return result;
}

// ------------------------------------------------------------------ template

QByteArray databaseTemplate()
{
    return QByteArray(reinterpret_cast<const char*>(kTemplateBytes), qsizetype(kTemplateSize));
}

int removeTemplateLeftovers(const QString& path)
{
    const QFileInfo target(path);
    if (path.isEmpty())
        return 0;
    // The temporary file is named after the target with a dot and six random
    // letters or digits, and holds a prefix of the template when cut short.
    // Checked by hand rather than by pattern: this runs before the first frame.
    const QString stem = target.fileName() + QLatin1Char('.');
    const auto isLeftoverName = [&stem](const QString& name) {
        if (name.size() != stem.size() + 6 || !name.startsWith(stem))
            return false;
        for (qsizetype i = stem.size(); i < name.size(); ++i) {
            const char16_t c = name.at(i).unicode();
            if (!((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')))
                return false;
        }
        return true;
    };
    int removed = 0;
    QByteArray blank;
    QDirIterator entries(target.absolutePath(), QDir::Files | QDir::Hidden | QDir::System);
    while (entries.hasNext()) {
        entries.next();
        const QFileInfo candidate = entries.fileInfo();
        if (!isLeftoverName(candidate.fileName()) || candidate.isSymLink() || !candidate.isFile())
            continue;
        if (blank.isEmpty())
            blank = databaseTemplate();
        if (candidate.size() > blank.size())
            continue;
        QFile file(candidate.filePath());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = file.read(blank.size() + 1);
        file.close();
        if (blank.startsWith(bytes) && QFile::remove(candidate.filePath()))
            ++removed;
    }
    return removed;
}

bool writeDatabaseTemplate(const QString& path)
{
    if (path.isEmpty())
        return false;
    QSaveFile file(path);
    // Without direct-write fallback: a file that cannot be replaced
    // atomically is not written at all.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = databaseTemplate();
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    if (!file.commit())
        return false;
    // A rollback journal left by the replaced database would be played back
    // into the fresh file on its first open and corrupt it. Removed only once
    // the fresh file is in place: while the old file stays, its journal is
    // what can still repair it. One that cannot be removed leaves the fresh
    // file in danger: not a success.
    bool cleared = true;
    for (const char* suffix : {"-journal", "-wal", "-shm"}) {
        const QString leftover = path + QLatin1String(suffix);
        if (QFile::exists(leftover) && !QFile::remove(leftover))
            cleared = false;
    }
    return cleared;
}

} // namespace db
