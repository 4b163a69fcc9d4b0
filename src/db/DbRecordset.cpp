/*
 * Reads query or table results from the bound DbConnection into an in-memory snapshot and serves
 * them one current record at a time. open prepares exactly one read-only statement and copies
 * every row's cells into one row-major vector. Only then does it replace the previous contents, so
 * a failure leaves the recordset closed. The move methods shift a row position over that vector,
 * and the read methods convert the cell at that position, addressed by field name or by column
 * index.
 */
#include "db/Database.h"

#include "db/Engine.h"

namespace db {

using namespace detail;

namespace {

// Table names are spliced into the SQL inside double quotes, so only names of 1 to 128 ASCII
// letters, underscores and non-leading digits pass: "Tbl_2" is accepted, "2x" and "a-b" are not.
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

} // namespace

bool DbRecordset::bind(DbConnection* connection)
{
    // Stores the pointer without checking that the connection is open; open checks that on each
    // call.
    m_connection = connection;
    return true;
}

bool DbRecordset::open(const QString& source, int kind)
{
    // Closing first means every early return below leaves the recordset closed and empty.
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
    // Room for 64 rows up front; the vector grows past that as needed.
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
                // The text is fetched before its byte count, the order SQLite documents for these
                // two calls.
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
                // NULL cells become an invalid QVariant, which readText and readBool report as
                // empty or false, with success.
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

    // Members change only after every row was read, so a step failure midway keeps nothing.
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
    // Can move one past the last row, where isEof becomes true.
    ++m_pos;
    return true;
}

int DbRecordset::fieldIndex(const QString& field) const
{
    for (qsizetype i = 0; i < m_fields.size(); ++i) {
        // The match is case-insensitive and the first one wins, so of two columns named alike the
        // later one cannot be reached by name.
        if (m_fields.at(i).compare(field, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

const QVariant* DbRecordset::cell(int column) const
{
    if (isEof() || column < 0 || column >= m_fields.size())
        return nullptr;
    // With 3 fields, record 2 and column 1, the cell lies at 2 * 3 + 1 = 7.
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
        // Fifteen significant digits: 0.1 reads as "0.1", not a longer binary expansion.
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
    // Only integer cells are read, so 2.5 or the text "7" fails; 4294967297 keeps its low bits and
    // reads as 1.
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
        // " 1 " reads as true, "0.0" as false with success, and "yes" as false with failure.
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

} // namespace db
