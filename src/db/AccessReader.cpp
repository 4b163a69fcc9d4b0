#include "db/AccessReader.h"

#include "db/SystemFiles.h"

#include <QDateTime>
#include <QTimeZone>
#include <QFile>

// mdbtools.h includes <glib.h> inside extern "C", which glib's C++ parts
// refuse; glib included first makes that inner include a no-op. A libmdb
// built with its own small stand-in for GLib (on Windows) has no glib.h.
#if __has_include(<glib.h>)
#include <glib.h>
#endif
#include <mdbtools.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace accessdb {

namespace {

// Bytes 4..19 of page 0: the engine's name.
constexpr qsizetype kSignatureOffset = 4;
const QByteArray kJetSignature("Standard Jet DB");
const QByteArray kAceSignature("Standard ACE DB");

struct HandleCloser {
    void operator()(MdbHandle* mdb) const { mdb_close(mdb); }
};
using Handle = std::unique_ptr<MdbHandle, HandleCloser>;

struct TableFreer {
    void operator()(MdbTableDef* table) const { mdb_free_tabledef(table); }
};
using TableDef = std::unique_ptr<MdbTableDef, TableFreer>;

template <typename T> T littleEndian(const unsigned char* at)
{
    T value;
    std::memcpy(&value, at, sizeof value);
    if constexpr (std::endian::native == std::endian::big) {
        auto* bytes = reinterpret_cast<unsigned char*>(&value);
        std::reverse(bytes, bytes + sizeof value);
    }
    return value;
}

// An Access date is days since 1899-12-30; the fraction is the time of day,
// counted forward from midnight even for days before the epoch. The wall
// clock is kept in a UTC value so that no time zone moves it.
QDateTime accessDateTime(double days)
{
    if (!std::isfinite(days) || std::fabs(days) > 3e6)
        return {};
    const double whole = std::trunc(days);
    qint64 seconds = std::llround(std::fabs(days - whole) * 86400.0);
    qint64 day = qint64(whole);
    if (seconds >= 86400) {
        seconds -= 86400;
        day += days < 0 ? -1 : 1;
    }
    const QDate date = QDate(1899, 12, 30).addDays(day);
    return QDateTime(date, QTime(0, 0).addSecs(int(seconds)), QTimeZone::utc());
}

quint32 int32At(const unsigned char* at)
{
    return littleEndian<quint32>(at);
}

quint16 int16At(const unsigned char* at)
{
    return littleEndian<quint16>(at);
}

// One row of a long-value page, copied out: the page buffer it was read into
// is reused by the next read. Nothing when the pointer leads to no such row.
std::optional<QByteArray> longValueRow(MdbHandle* mdb, quint32 pointer)
{
    const auto pageSize = size_t(mdb->fmt->pg_size);
    if (mdb_read_alt_pg(mdb, pointer >> 8) != ssize_t(pageSize))
        return std::nullopt;
    const unsigned char* page = mdb->alt_pg_buf;
    const size_t countAt = mdb->fmt->row_count_offset;
    const unsigned row = pointer & 0xFF;
    if (page[0] != MDB_PAGE_DATA || row >= int16At(page + countAt))
        return std::nullopt;
    const size_t start = int16At(page + countAt + 2 + 2 * row) & 0x1FFF;
    const size_t end = row == 0 ? pageSize : int16At(page + countAt + 2 * row) & 0x1FFF;
    if (start < countAt + 2 + 2 * (row + 1) || start > end || end > pageSize)
        return std::nullopt;
    return QByteArray(reinterpret_cast<const char*>(page) + start, qsizetype(end - start));
}

// A memo's bytes, wherever they are kept: in the row, on one long-value
// page, or chained over several. Nothing unless all the bytes its length
// promises are there: a memo cut short means the file is damaged, and a
// picture's path cut short would only point nowhere.
std::optional<QByteArray> memoBytes(MdbHandle* mdb, const MdbField& field)
{
    if (field.siz == 0)
        return QByteArray();
    if (field.siz < MDB_MEMO_OVERHEAD)
        return std::nullopt;
    const unsigned char* at = mdb->pg_buf + field.start;
    const quint32 header = int32At(at);
    const qsizetype length = qsizetype(header & 0x3FFFFFFF);
    if (header & 0x80000000) {
        if (field.siz - MDB_MEMO_OVERHEAD < length)
            return std::nullopt;
        return QByteArray(reinterpret_cast<const char*>(at) + MDB_MEMO_OVERHEAD, length);
    }
    if (header & 0x40000000) {
        std::optional<QByteArray> row = longValueRow(mdb, int32At(at + 4));
        if (!row || row->size() < length)
            return std::nullopt;
        row->truncate(length);
        return row;
    }
    if (header & 0xFF000000)
        return std::nullopt;
    // Each piece starts with the pointer to the next; every piece adds at
    // least one byte, so a chain that loops ends once the length is reached.
    QByteArray bytes;
    bytes.reserve(length);
    for (quint32 pointer = int32At(at + 4); bytes.size() < length;) {
        const std::optional<QByteArray> row = pointer ? longValueRow(mdb, pointer) : std::nullopt;
        if (!row || row->size() <= 4)
            return std::nullopt;
        pointer = int32At(reinterpret_cast<const unsigned char*>(row->constData()));
        bytes += row->mid(4, length - bytes.size());
    }
    return bytes;
}

// Jet 4 keeps text as UTF-16, which libmdb would narrow to UCS-2 and turn
// every character outside the Basic Multilingual Plane into "??"; so it is
// decoded here. A text starting FF FE is compressed: single bytes stand for
// characters up to U+00FF, and each zero byte switches between single bytes
// and whole UTF-16 units.
QString jet4Text(const QByteArray& bytes)
{
    const auto* at = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype size = bytes.size();
    QString text;
    if (size >= 2 && at[0] == 0xFF && at[1] == 0xFE) {
        text.reserve(size);
        bool single = true;
        for (qsizetype i = 2; i < size;) {
            if (at[i] == 0) {
                single = !single;
                ++i;
            } else if (single) {
                text.append(QChar(at[i++]));
            } else if (i + 1 < size) {
                text.append(QChar(char16_t(at[i] | at[i + 1] << 8)));
                i += 2;
            } else {
                break; // an odd byte at the end, which libmdb drops too
            }
        }
        return text;
    }
    text.resize(size / 2);
    for (qsizetype i = 0; i < size / 2; ++i)
        text[i] = QChar(char16_t(at[2 * i] | at[2 * i + 1] << 8));
    return text;
}

// Jet 3 keeps text in the file's code page, which the system or libmdb converts.
QString jet3Text(MdbHandle* mdb, const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return QString();
    if (std::optional<QString> text = sysfiles::fromCodePage(mdb->f->code_page, bytes))
        return *std::move(text);
    // A byte of a code page becomes at most three of UTF-8.
    std::vector<char> utf8(size_t(bytes.size()) * 3 + 1);
    const int length = mdb_unicode2ascii(mdb, bytes.constData(), size_t(bytes.size()), utf8.data(), utf8.size());
    return QString::fromUtf8(utf8.data(), length);
}

// A cell's value, or nothing when the file does not hold all of it.
std::optional<QVariant> cellValue(MdbHandle* mdb, const MdbColumn* column, const MdbField& field)
{
    // A Yes/No value lives in the row's null mask: a set bit is Yes.
    if (column->col_type == MDB_BOOL)
        return QVariant(!field.is_null);
    if (field.is_null)
        return QVariant();
    const unsigned char* at = mdb->pg_buf + field.start;
    switch (column->col_type) {
    case MDB_BYTE:
        return QVariant(qint64(*at));
    case MDB_INT:
        return QVariant(qint64(littleEndian<qint16>(at)));
    case MDB_LONGINT:
        return QVariant(qint64(littleEndian<qint32>(at)));
    case MDB_FLOAT:
        return QVariant(double(std::bit_cast<float>(littleEndian<quint32>(at))));
    case MDB_DOUBLE:
        return QVariant(std::bit_cast<double>(littleEndian<quint64>(at)));
    case MDB_DATETIME:
        return QVariant(accessDateTime(std::bit_cast<double>(littleEndian<quint64>(at))));
    case MDB_TEXT:
    case MDB_MEMO: {
        const std::optional<QByteArray> bytes =
            column->col_type == MDB_TEXT ? QByteArray(reinterpret_cast<const char*>(at), qsizetype(field.siz))
                                         : memoBytes(mdb, field);
        if (!bytes)
            return std::nullopt;
        return QVariant(IS_JET3(mdb) ? jet3Text(mdb, *bytes) : jet4Text(*bytes));
    }
    default: {
        // The rarer types, as libmdb renders them.
        char* rendered = mdb_col_to_string(mdb, mdb->pg_buf, field.start, column->col_type, field.siz);
        const QString textValue = QString::fromUtf8(rendered ? rendered : "");
        g_free(rendered);
        return QVariant(textValue);
    }
    }
}

QVariant asId(const QVariant& v)
{
    if (v.isNull())
        return {};
    bool ok = false;
    const qint64 id = v.toLongLong(&ok);
    return ok ? QVariant(id) : QVariant();
}

QVariant asText(const QVariant& v)
{
    if (v.isNull())
        return {};
    if (v.typeId() == QMetaType::QDateTime)
        return QVariant(v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    if (v.typeId() == QMetaType::Bool)
        return QVariant(v.toBool() ? QStringLiteral("True") : QStringLiteral("False"));
    return QVariant(v.toString());
}

QVariant asTime(const QVariant& v)
{
    if (v.isNull() || v.typeId() == QMetaType::QDateTime)
        return v;
    return asText(v);
}

// Yes/No columns turned into numbers or texts by hand still mean yes or no.
bool asTruth(const QVariant& v)
{
    if (v.isNull())
        return false;
    if (v.typeId() == QMetaType::QString) {
        const QString t = v.toString().trimmed().toLower();
        return t == QLatin1String("true") || t == QLatin1String("yes") || t == QLatin1String("1") ||
               t == QLatin1String("-1") || t == QStringLiteral("是");
    }
    return v.toDouble() != 0.0;
}

// The usage map names the table's data pages. libmdb 1.0.0 follows an empty
// one into a null pointer (1.0.1 refuses it), and reads the start page of an
// inline one past a map too short to hold it.
bool usageMapUsable(const MdbTableDef* table)
{
    if (!table->usage_map || table->map_sz < 1)
        return false;
    return table->usage_map[0] != 0 || table->map_sz >= 5;
}

// One user table, read row by row with every cell typed.
class TableReader {
public:
    TableReader(MdbHandle* mdb, MdbCatalogEntry* entry) : m_mdb(mdb), m_table(mdb_read_table(entry))
    {
        if (!m_table || !usageMapUsable(m_table.get()) || !mdb_read_columns(m_table.get()) || m_table->num_cols == 0)
            return;
        m_fields.resize(m_table->num_cols);
        m_cells.resize(m_table->num_cols);
        m_ok = mdb_rewind_table(m_table.get()) == 0;
    }

    bool ok() const { return m_ok; }

    int column(const char* name) const
    {
        for (unsigned i = 0; i < m_table->num_cols; ++i) {
            const auto* col = static_cast<MdbColumn*>(g_ptr_array_index(m_table->columns, i));
            if (g_ascii_strcasecmp(col->name, name) == 0)
                return int(i);
        }
        return -1;
    }

    enum Cells { Typed, Skipped };

    bool next(Cells cells = Typed)
    {
        if (!mdb_fetch_row(m_table.get()))
            return false;
        ++m_fetched;
        if (cells == Skipped)
            return true;
        // The row just read is still on the page buffer; crack it again for
        // what the binding hides: NULL apart from the empty text.
        int start = 0;
        size_t size = 0;
        if (mdb_find_row(m_mdb, int(m_table->cur_row) - 1, &start, &size) != 0)
            return fail();
        start &= 0x1fff; // without the row's deleted and lookup flags
        if (mdb_crack_row(m_table.get(), start, size, m_fields.data()) < 0)
            return fail();
        for (unsigned i = 0; i < m_table->num_cols; ++i) {
            const MdbField& field = m_fields[i];
            const auto* col = static_cast<MdbColumn*>(g_ptr_array_index(m_table->columns, field.colnum));
            std::optional<QVariant> value = cellValue(m_mdb, col, field);
            if (!value)
                return fail();
            m_cells[size_t(field.colnum)] = std::move(*value);
        }
        return true;
    }

    QVariant cell(int column) const { return column < 0 ? QVariant() : m_cells[size_t(column)]; }

    // Every row the table says it holds was read: a file cut short or with
    // pages overwritten yields fewer, which must not pass as a smaller bank.
    bool readWhole() const { return m_ok && m_fetched >= m_table->num_rows; }

private:
    bool fail()
    {
        m_ok = false;
        return false;
    }

    MdbHandle* m_mdb;
    TableDef m_table;
    std::vector<MdbField> m_fields;
    std::vector<QVariant> m_cells;
    unsigned m_fetched = 0;
    bool m_ok = false;
};

MdbCatalogEntry* findTable(MdbHandle* mdb, const char* name)
{
    for (unsigned i = 0; i < mdb->num_catalog; ++i) {
        auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
        if (entry->object_type == MDB_TABLE && g_ascii_strcasecmp(entry->object_name, name) == 0)
            return entry;
    }
    return nullptr;
}

// The catalog (MSysObjects, its definition always on page 2), read through
// before libmdb reads it: libmdb would follow an empty usage map into a crash,
// and takes a catalog cut short for a shorter one, which would make a damaged
// bank look like a database without one.
bool catalogWhole(MdbHandle* mdb)
{
    MdbCatalogEntry entry{};
    entry.mdb = mdb;
    entry.object_type = MDB_TABLE;
    entry.table_pg = 2;
    TableReader catalog(mdb, &entry);
    if (!catalog.ok())
        return false;
    while (catalog.next(TableReader::Skipped)) {
    }
    return catalog.readWhole();
}

bool readSubjects(MdbHandle* mdb, MdbCatalogEntry* entry, QList<Subject>& out)
{
    TableReader table(mdb, entry);
    if (!table.ok())
        return false;
    const int id = table.column("ID"), name = table.column("name"), createtime = table.column("createtime");
    while (table.next())
        out.append(Subject{asId(table.cell(id)), asText(table.cell(name)), asTime(table.cell(createtime))});
    return table.readWhole();
}

bool readQuestions(MdbHandle* mdb, MdbCatalogEntry* entry, QList<Question>& out)
{
    TableReader table(mdb, entry);
    if (!table.ok())
        return false;
    const int id = table.column("ID"), kemu = table.column("kemu"), tihao = table.column("tihao"),
              tihaoid = table.column("tihaoid"), lujing = table.column("lujing"), keyong = table.column("keyong"),
              usetime = table.column("usetime");
    while (table.next()) {
        out.append(Question{asId(table.cell(id)), asText(table.cell(kemu)), asText(table.cell(tihao)),
                            asText(table.cell(tihaoid)), asText(table.cell(lujing)), asTruth(table.cell(keyong)),
                            asText(table.cell(usetime))});
    }
    // Every question has a label. Rows of which none has one come from a
    // damaged column descriptor (or a tiku that is not this program's), and
    // converting them would replace a bank with an empty one.
    const bool someLabel = std::any_of(out.cbegin(), out.cend(), [](const Question& q) { return !q.tihao.isNull(); });
    return table.readWhole() && (out.isEmpty() || someLabel);
}

bool readSettings(MdbHandle* mdb, MdbCatalogEntry* entry, std::optional<Settings>& out)
{
    TableReader table(mdb, entry);
    if (!table.ok())
        return false;
    if (table.next()) {
        out = Settings{asTruth(table.cell(table.column("useimage"))), asText(table.cell(table.column("imageaddr"))),
                       asTruth(table.cell(table.column("chongfu"))), asTruth(table.cell(table.column("jishi"))),
                       asTruth(table.cell(table.column("chuangkou")))};
        while (table.next()) {
        }
    }
    return table.readWhole();
}

} // namespace

bool looksLikeAccess(const QByteArray& firstBytes)
{
    const QByteArray name = firstBytes.mid(kSignatureOffset, kJetSignature.size());
    return firstBytes.size() >= kSignatureOffset + kJetSignature.size() && firstBytes.at(0) == 0 &&
           (name == kJetSignature || name == kAceSignature);
}

bool looksLikeAccess(const QString& path)
{
    QFile file;
    if (sysfiles::openRegularFile(path, file) != sysfiles::Opened::File)
        return false;
    return looksLikeAccess(file.read(kSignatureOffset + kJetSignature.size()));
}

ReadStatus readBankFile(const QString& path, Bank& bank, QByteArray& bytes)
{
    bank = Bank();
    bytes.clear();
    QFile file;
    switch (sysfiles::openRegularFile(path, file)) {
    case sysfiles::Opened::File:
        break;
    case sysfiles::Opened::Special:
        return ReadStatus::NotAccess;
    case sysfiles::Opened::Folder:
    case sysfiles::Opened::Failed:
        return ReadStatus::Unreadable;
    }
    // The header first: a large file of anything else is not read at all.
    const QByteArray head = file.read(kSignatureOffset + kJetSignature.size());
    if (file.error() != QFileDevice::NoError)
        return ReadStatus::Unreadable;
    if (!looksLikeAccess(head))
        return ReadStatus::NotAccess;
    const qint64 size = file.size();
    if (size > kMaxBankBytes)
        return ReadStatus::TooLarge;
    bytes.resize(size);
    std::memcpy(bytes.data(), head.constData(), size_t(head.size()));
    for (qint64 done = head.size(); done < size;) {
        const qint64 got = file.read(bytes.data() + done, size - done);
        if (got <= 0) {
            // Shortened while being read, or a read error.
            bytes.clear();
            return ReadStatus::Unreadable;
        }
        done += got;
    }
    return readBank(bytes, bank);
}

ReadStatus readBank(const QByteArray& bytes, Bank& bank)
{
    bank = Bank();
    if (!looksLikeAccess(bytes))
        return ReadStatus::NotAccess;
    if (bytes.size() > kMaxBankBytes)
        return ReadStatus::TooLarge;
    // libmdb reports what it finds odd on the standard output and error;
    // the status returned here is what the user is told. Declared before the
    // handle, so it is still quiet while the handle closes.
    const sysfiles::QuietOutput quiet;
    // Without MDB_WRITABLE libmdb opens the buffer for reading only (fmemopen
    // in mode "r"), so it reads the caller's bytes in place, with no copy.
    Handle mdb(mdb_open_buffer(const_cast<char*>(bytes.constData()), size_t(bytes.size()), MDB_NOFLAGS));
    if (!mdb)
        return ReadStatus::Damaged;
    // The file is whole pages; libmdb fills a page cut short with zeros and
    // reads on, which can make rows vanish without a trace.
    if (bytes.size() % mdb->fmt->pg_size != 0 || !catalogWhole(mdb.get()) || !mdb_read_catalog(mdb.get(), MDB_TABLE))
        return ReadStatus::Damaged;

    MdbCatalogEntry* subjects = findTable(mdb.get(), "kemu");
    MdbCatalogEntry* questions = findTable(mdb.get(), "tiku");
    MdbCatalogEntry* config = findTable(mdb.get(), "config");
    if (!subjects || !questions)
        return ReadStatus::NotBank;

    Bank read;
    if (!readSubjects(mdb.get(), subjects, read.subjects) || !readQuestions(mdb.get(), questions, read.questions) ||
        (config && !readSettings(mdb.get(), config, read.settings)))
        return ReadStatus::Damaged;
    bank = std::move(read);
    return ReadStatus::Ok;
}

} // namespace accessdb
