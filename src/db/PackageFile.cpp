/*
 * Writes and reads package files through the SQLite C API. PackageWriter builds the file at path
 * plus ".part" in one transaction begun by create, streams each picture in as a blob, and finish
 * commits, closes, syncs and renames it over path; until then the destructor discards the part
 * file. PackageReader checks the file's kind, size and application id before SQLite opens it, then
 * opens it immutable and locked down and checks version and schema before any row is read. Both
 * sides take their bounds from g_limits and move pictures in 1 MiB pieces.
 */
#include "db/PackageFile.h"

#include "db/Database.h"
#include "db/Engine.h"
#include "db/FileReplace.h"
#include "db/SystemFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <array>

namespace db {

using namespace detail;

namespace {

PackageLimits g_limits;

// Pictures move between file and package in pieces of this size, so neither
// side is ever held whole.
constexpr qint64 kPieceBytes = 1024 * 1024;
// Texts longer than this are no subject, label, number or file name.
constexpr int kMaxTextBytes = 1024;

const char* const kSubjectTable = "CREATE TABLE subject (id INTEGER PRIMARY KEY, name TEXT NOT NULL)";
const char* const kQuestionTable =
    "CREATE TABLE question (id INTEGER PRIMARY KEY, subject INTEGER NOT NULL REFERENCES subject (id), "
    "label TEXT NOT NULL, number TEXT NOT NULL, file TEXT NOT NULL, picture BLOB NOT NULL)";

// What PRAGMA table_info gives for each column of the format: name,
// declared type, NOT NULL, place in the primary key.
struct Column {
    const char* name;
    const char* type;
    int notNull;
    int key;
};
// id is declared without NOT NULL, so table_info reports it with notnull 0 and pk 1.
constexpr std::array<Column, 2> kSubjectColumns{{{"id", "INTEGER", 0, 1}, {"name", "TEXT", 1, 0}}};
constexpr std::array<Column, 6> kQuestionColumns{{{"id", "INTEGER", 0, 1},
                                                  {"subject", "INTEGER", 1, 0},
                                                  {"label", "TEXT", 1, 0},
                                                  {"number", "TEXT", 1, 0},
                                                  {"file", "TEXT", 1, 0},
                                                  {"picture", "BLOB", 1, 0}}};

bool run(sqlite3* db, const char* sql)
{
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

Statement prepared(sqlite3* db, const char* sql)
{
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &raw, nullptr) != SQLITE_OK) {
        sqlite3_finalize(raw);
        return {};
    }
    return Statement(raw);
}

// SQLITE_TRANSIENT makes SQLite copy the bytes, as the UTF-8 buffer is destroyed on return.
bool bindText(sqlite3_stmt* statement, int index, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    return sqlite3_bind_text(statement, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT) == SQLITE_OK;
}

// A text column of the current row, refused when it is no text or too long.
bool readText(sqlite3_stmt* statement, int column, QString& out)
{
    // The type is checked before sqlite3_column_text so that no number or blob is converted to
    // text.
    if (sqlite3_column_type(statement, column) != SQLITE_TEXT ||
        sqlite3_column_bytes(statement, column) > kMaxTextBytes)
        return false;
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    out = QString::fromUtf8(text, sqlite3_column_bytes(statement, column));
    return true;
}

bool readInteger(sqlite3_stmt* statement, int column, qint64& out)
{
    if (sqlite3_column_type(statement, column) != SQLITE_INTEGER)
        return false;
    out = sqlite3_column_int64(statement, column);
    return true;
}

// A URI that opens the file as immutable: no lock is taken and no journal
// beside it is read or played back, as nothing may be written into a file
// received from elsewhere.
QByteArray immutableUri(const QString& path)
{
    QString absolute = QFileInfo(path).absoluteFilePath();
    const QByteArray encoded = QUrl::toPercentEncoding(absolute, "/:");
    return "file://" + QByteArray(absolute.startsWith(QLatin1Char('/')) ? "" : "/") + encoded + "?immutable=1";
}

// Each table_info row must match the next Column by name, type (in any case), notnull (column 3)
// and pk (column 5); a missing or extra row refuses the table.
template <std::size_t N> bool hasColumns(sqlite3* db, const char* table, const std::array<Column, N>& columns)
{
    const Statement info = prepared(db, (QByteArray("PRAGMA table_info(") + table + ")").constData());
    if (!info)
        return false;
    for (const Column& column : columns) {
        if (sqlite3_step(info.get()) != SQLITE_ROW)
            return false;
        QString name;
        QString type;
        if (!readText(info.get(), 1, name) || !readText(info.get(), 2, type) || name != QLatin1String(column.name) ||
            type.compare(QLatin1String(column.type), Qt::CaseInsensitive) != 0 ||
            sqlite3_column_int(info.get(), 3) != column.notNull || sqlite3_column_int(info.get(), 5) != column.key)
            return false;
    }
    return sqlite3_step(info.get()) == SQLITE_DONE;
}

// Only the format's two tables, with the format's columns: a trigger, a
// view or an index is not the format's, whatever it would do.
bool hasFormat(sqlite3* db)
{
    const Statement objects = prepared(db, "SELECT type, name FROM sqlite_schema ORDER BY name");
    if (!objects)
        return false;
    QStringList found;
    int rc;
    while ((rc = sqlite3_step(objects.get())) == SQLITE_ROW) {
        QString type;
        QString name;
        if (!readText(objects.get(), 0, type) || !readText(objects.get(), 1, name))
            return false;
        found << type + QLatin1Char(' ') + name;
    }
    // Exactly these two entries, in name order; an index, a view, a trigger or any other table
    // adds one and refuses the file, and a failed step leaves rc other than SQLITE_DONE.
    return rc == SQLITE_DONE &&
           found == QStringList{QStringLiteral("table question"), QStringLiteral("table subject")} &&
           hasColumns(db, "subject", kSubjectColumns) && hasColumns(db, "question", kQuestionColumns);
}

} // namespace

PackageLimits packageLimits()
{
    return g_limits;
}

void setPackageLimits(const PackageLimits& limits)
{
    g_limits = limits;
}

void PackageWriter::Closer::operator()(sqlite3* db) const
{
    sqlite3_close_v2(db);
}

void PackageReader::Closer::operator()(sqlite3* db) const
{
    sqlite3_close_v2(db);
}

PackageWriter::PackageWriter() = default;

PackageWriter::~PackageWriter()
{
    // Nothing to discard once finish has renamed the part file, or when create never set a path.
    // The connection is closed before the part file is removed.
    if (m_finished || m_path.isEmpty())
        return;
    m_db.reset();
    QFile::remove(m_path + QStringLiteral(".part"));
}

bool PackageWriter::create(const QString& path)
{
    if (path.isEmpty() || path.contains(QChar(0)))
        return false;
    m_path = path;
    const QString part = path + QStringLiteral(".part");
    // Leftovers of an earlier failed run are removed first, so the package starts empty and no old
    // journal is played into it.
    QFile::remove(part);
    QFile::remove(part + QStringLiteral("-journal"));
    sqlite3* raw = nullptr;
    const int rc =
        sqlite3_open_v2(part.toUtf8().constData(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    m_db.reset(raw);
    if (rc != SQLITE_OK)
        return false;
    // The part file is thrown away whole on any failure, and synced once at
    // the end: a journal would only double the writing.
    const QByteArray marks = "PRAGMA application_id = " + QByteArray::number(kPackageApplicationId) +
                             "; PRAGMA user_version = " + QByteArray::number(kPackageVersion);
    // BEGIN comes last: every insert until finish's COMMIT belongs to one transaction.
    return run(m_db.get(), "PRAGMA journal_mode = OFF") && run(m_db.get(), "PRAGMA synchronous = OFF") &&
           run(m_db.get(), marks.constData()) && run(m_db.get(), kSubjectTable) && run(m_db.get(), kQuestionTable) &&
           run(m_db.get(), "BEGIN");
}

qint64 PackageWriter::addSubject(const QString& name)
{
    const Statement insert = prepared(m_db.get(), "INSERT INTO subject (name) VALUES (?)");
    if (!insert || !bindText(insert.get(), 1, name) || sqlite3_step(insert.get()) != SQLITE_DONE)
        return 0;
    return sqlite3_last_insert_rowid(m_db.get());
}

bool PackageWriter::addQuestion(qint64 subject, const QString& label, const QString& number, const QString& fileName,
                                const QString& picturePath)
{
    QFile picture;
    if (!m_db || sysfiles::openRegularFile(picturePath, picture) != sysfiles::Opened::File)
        return false;
    const qint64 size = picture.size();
    if (size <= 0 || size > g_limits.pictureBytes)
        return false;
    // zeroblob(size) reserves the picture's bytes in the row; they are then filled through a blob
    // handle on that rowid, so the picture is never bound whole.
    const Statement insert = prepared(
        m_db.get(), "INSERT INTO question (subject, label, number, file, picture) VALUES (?, ?, ?, ?, zeroblob(?))");
    if (!insert || sqlite3_bind_int64(insert.get(), 1, subject) != SQLITE_OK || !bindText(insert.get(), 2, label) ||
        !bindText(insert.get(), 3, number) || !bindText(insert.get(), 4, fileName) ||
        sqlite3_bind_int64(insert.get(), 5, size) != SQLITE_OK || sqlite3_step(insert.get()) != SQLITE_DONE)
        return false;
    sqlite3_blob* blob = nullptr;
    if (sqlite3_blob_open(m_db.get(), "main", "question", "picture", sqlite3_last_insert_rowid(m_db.get()), 1, &blob) !=
        SQLITE_OK) {
        sqlite3_blob_close(blob);
        return false;
    }
    QByteArray piece;
    qint64 written = 0;
    bool ok = true;
    // Example: a 2.5 MiB picture goes in as 1 MiB, 1 MiB and 0.5 MiB at offsets 0, 1048576 and
    // 2097152; the first failed read or write stops the loop.
    while (ok && written < size) {
        piece.resize(qMin(kPieceBytes, size - written));
        ok = sysfiles::readAt(picture, written, piece.data(), piece.size()) &&
             sqlite3_blob_write(blob, piece.constData(), int(piece.size()), int(written)) == SQLITE_OK;
        written += piece.size();
    }
    // A file that grew while it was read is not the picture that was measured.
    ok = ok && picture.size() == size;
    // The blob is closed on every path, and the question counts only when that close succeeds and
    // every piece was written.
    return sqlite3_blob_close(blob) == SQLITE_OK && ok;
}

bool PackageWriter::finish()
{
    // release hands the connection to sqlite3_close, whose failure is seen before the sync and
    // rename, and leaves nothing for the Closer; m_finished is set only after the rename, so a
    // failed finish still lets the destructor remove the part file.
    if (!m_db || !run(m_db.get(), "COMMIT"))
        return false;
    const bool closed = sqlite3_close(m_db.release()) == SQLITE_OK;
    const QString part = m_path + QStringLiteral(".part");
    if (!closed || !files::syncToDisk(part) || !files::replaceWith(part, m_path))
        return false;
    m_finished = true;
    return true;
}

PackageReader::PackageReader() = default;
PackageReader::~PackageReader() = default;

PackageOpen PackageReader::open(const QString& path)
{
    m_db.reset();
    {
        QFile file;
        // Kind and size are checked through Qt, and the QFile is closed at the end of this block,
        // before SQLite opens the file.
        if (path.isEmpty() || path.contains(QChar(0)) ||
            sysfiles::openRegularFile(path, file) != sysfiles::Opened::File)
            return PackageOpen::Unreadable;
        if (file.size() > g_limits.packageBytes)
            return PackageOpen::TooLarge;
    }
    if (applicationIdOf(path) != kPackageApplicationId)
        return PackageOpen::NotPackage;

    sqlite3* raw = nullptr;
    const int rc =
        sqlite3_open_v2(immutableUri(path).constData(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    m_db.reset(raw);
    if (rc != SQLITE_OK)
        return PackageOpen::Unreadable;
    sqlite3* db = m_db.get();
    // Set before the schema is first read: nothing the file declares runs.
    int done = 0;
    // Every setting must take; if any is refused the file is reported Unreadable before any
    // statement runs on it.
    const bool defended = sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, &done) == SQLITE_OK &&
                          sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, &done) == SQLITE_OK &&
                          sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, &done) == SQLITE_OK &&
                          sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_VIEW, 0, &done) == SQLITE_OK;
    if (!defended)
        return PackageOpen::Unreadable;
    // No value longer than a picture may be is ever taken into memory.
    sqlite3_limit(db, SQLITE_LIMIT_LENGTH, int(qMin<qint64>(g_limits.pictureBytes + 1, 0x7fffffff)));
    // With the default 64 MiB picture limit the length limit above is 67108865 bytes; 4096 bytes
    // of SQL and 64 columns leave room for this file's own queries.
    sqlite3_limit(db, SQLITE_LIMIT_SQL_LENGTH, 4096);
    sqlite3_limit(db, SQLITE_LIMIT_COLUMN, 64);
    // query_only refuses any write on this connection, cell_size_check has the engine check page
    // cells as it reads them, and mmap_size 0 keeps the file from being mapped into memory.
    if (!run(db, "PRAGMA query_only = ON") || !run(db, "PRAGMA cell_size_check = ON") ||
        !run(db, "PRAGMA mmap_size = 0"))
        return PackageOpen::Unreadable;

    const Statement version = prepared(db, "PRAGMA user_version");
    // user_version is the first statement run, so a file whose schema cannot be read ends here as
    // Damaged.
    if (!version || sqlite3_step(version.get()) != SQLITE_ROW)
        return PackageOpen::Damaged;
    const qint64 number = sqlite3_column_int64(version.get(), 0);
    // A newer version is reported before the structure is checked; a version of 0 or below is
    // Damaged.
    if (number > kPackageVersion)
        return PackageOpen::Newer;
    if (number < 1 || !hasFormat(db))
        return PackageOpen::Damaged;
    return PackageOpen::Opened;
}

bool PackageReader::readSubjects(QList<PackageSubject>& out)
{
    out.clear();
    // One row whose id is no integer, or whose name is no text of at most 1024 bytes, refuses the
    // whole list, as does a failed step.
    const Statement rows = prepared(m_db.get(), "SELECT id, name FROM subject ORDER BY id");
    if (!rows)
        return false;
    int rc;
    while ((rc = sqlite3_step(rows.get())) == SQLITE_ROW) {
        PackageSubject subject;
        if (!readInteger(rows.get(), 0, subject.id) || !readText(rows.get(), 1, subject.name))
            return false;
        out.append(subject);
    }
    return rc == SQLITE_DONE;
}

bool PackageReader::readQuestions(QList<PackageQuestion>& out)
{
    out.clear();
    // length() and typeof() of a picture read its header, not its pages.
    const Statement rows =
        prepared(m_db.get(),
                 "SELECT id, subject, label, number, file, typeof(picture), length(picture) FROM question ORDER BY id");
    if (!rows)
        return false;
    int rc;
    // typeof gives "blob" only for a blob, so a picture stored as text or null refuses the whole
    // list.
    while ((rc = sqlite3_step(rows.get())) == SQLITE_ROW) {
        PackageQuestion question;
        QString type;
        if (!readInteger(rows.get(), 0, question.id) || !readInteger(rows.get(), 1, question.subject) ||
            !readText(rows.get(), 2, question.label) || !readText(rows.get(), 3, question.number) ||
            !readText(rows.get(), 4, question.file) || !readText(rows.get(), 5, type) ||
            !readInteger(rows.get(), 6, question.pictureBytes) || type != QLatin1String("blob"))
            return false;
        out.append(question);
    }
    return rc == SQLITE_DONE;
}

bool PackageReader::copyPicture(qint64 questionId, const QString& path)
{
    sqlite3_blob* blob = nullptr;
    // Opened read-only (flag 0); an id with no row fails here, and blob may still be null, which
    // closing accepts.
    if (!m_db || sqlite3_blob_open(m_db.get(), "main", "question", "picture", questionId, 0, &blob) != SQLITE_OK) {
        sqlite3_blob_close(blob);
        return false;
    }
    const qint64 size = sqlite3_blob_bytes(blob);
    // The size is checked before the target is opened, so a picture over the limit never makes or
    // empties the file at path.
    bool ok = size > 0 && size <= g_limits.pictureBytes;
    QFile file;
    ok = ok && sysfiles::openRegularFile(path, file, sysfiles::Mode::Replace) == sysfiles::Opened::File;
    QByteArray piece;
    for (qint64 done = 0; ok && done < size; done += piece.size()) {
        piece.resize(qMin(kPieceBytes, size - done));
        ok = sqlite3_blob_read(blob, piece.data(), int(piece.size()), int(done)) == SQLITE_OK &&
             sysfiles::writeAt(file, done, piece);
    }
    sqlite3_blob_close(blob);
    return ok;
}

} // namespace db
