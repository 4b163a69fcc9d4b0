/*
 * Builds a Jet3 or Jet4 database image in memory from plain tables. Builder::prepare turns each
 * Table into a FileTable behind the two system tables, and layOut places its columns. writeRows
 * then encodes rows through RowPages into data and long-value pages, recording pointers in a
 * Layout. build puts the usage-map rows on page 1 and any added pages, and only then writes each
 * definition, since definitions carry the map pointers; the header is masked last. rowSpan reads a
 * row's byte span back from a built file, and write saves the bytes through QSaveFile.
 */
#include "JetWriter.h"

#include "CodePage.h"

#include <QDate>
#include <QDateTime>
#include <QSaveFile>

#include <array>
#include <cstring>

namespace jet {
namespace {

// Column type codes as the definition page stores them.
constexpr quint8 CodeBool = 0x01;
constexpr quint8 CodeByte = 0x02;
constexpr quint8 CodeInteger = 0x03;
constexpr quint8 CodeLong = 0x04;
constexpr quint8 CodeDouble = 0x07;
constexpr quint8 CodeDateTime = 0x08;
constexpr quint8 CodeText = 0x0A;
constexpr quint8 CodeOle = 0x0B;
constexpr quint8 CodeMemo = 0x0C;

// Page type written as the first byte of each page.
constexpr quint8 PageData = 0x01;
constexpr quint8 PageTableDefinition = 0x02;
constexpr quint8 PageUsageMap = 0x05;

// Column flag bits in a descriptor; writeDefinition marks every column nullable except autonumber
// ones.
constexpr quint8 FlagFixed = 0x01;
constexpr quint8 FlagNullable = 0x02;
constexpr quint8 FlagAutoNumber = 0x04;

// Goes into the catalog's Flags column for the system tables; user tables get 0.
constexpr quint32 SystemObjectFlags = 0x80000002u;
// Every catalog row's ParentId.
constexpr quint32 TablesContainerId = 0x0F000001u;
// Written into each text or memo descriptor and into the header.
constexpr quint16 GeneralSortOrder = 0x0409;

// Memos up to this many bytes stay in the row; longer ones go to long-value pages.
constexpr int InlineMemoLimit = 200;
// Jet4 compresses a memo only while it is at most this many characters.
constexpr int CompressibleMemoChars = 1024;

// The header's masked region is RC4 with this fixed key (little endian).
constexpr std::array<quint8, 4> HeaderKey = {0xC7, 0xDA, 0x39, 0x6B};

// Overwrites two bytes in little-endian order; b must already reach at + 1.
void put16(QByteArray& b, int at, quint32 v)
{
    b[at] = static_cast<char>(v & 0xFF);
    b[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}

void put32(QByteArray& b, int at, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Keeps only the low byte, so append16 and append32 build little-endian values by shifting.
void append8(QByteArray& b, quint32 v)
{
    b.append(static_cast<char>(v & 0xFF));
}

void append16(QByteArray& b, quint32 v)
{
    append8(b, v);
    append8(b, v >> 8);
}

void append32(QByteArray& b, quint32 v)
{
    append16(b, v);
    append16(b, v >> 16);
}

// The IEEE bits, low 32-bit word first, so the eight bytes are little endian.
void appendDouble(QByteArray& b, double v)
{
    quint64 bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    append32(b, static_cast<quint32>(bits));
    append32(b, static_cast<quint32>(bits >> 32));
}

// RC4: the key schedule repeats the key through i % keyLength, then the keystream is XORed in
// place over data[offset, offset + length); running it twice restores the bytes.
void rc4(QByteArray& data, int offset, int length, const quint8* key, int keyLength)
{
    std::array<quint8, 256> s{};
    for (int i = 0; i < 256; ++i)
        s[i] = static_cast<quint8>(i);
    for (int i = 0, j = 0; i < 256; ++i) {
        j = (j + s[i] + key[i % keyLength]) & 0xFF;
        std::swap(s[i], s[j]);
    }
    for (int n = 0, i = 0, j = 0; n < length; ++n) {
        i = (i + 1) & 0xFF;
        j = (j + s[i]) & 0xFF;
        std::swap(s[i], s[j]);
        data[offset + n] = static_cast<char>(data[offset + n] ^ s[(s[i] + s[j]) & 0xFF]);
    }
}

// Days since 1899-12-30 with the time of day as the fraction; before that day
// the fraction still counts forward, so it is subtracted from the negative day.
double accessDate(const QDateTime& dt)
{
    // daysTo is negative before the epoch. 1900-01-01 at 12:00 gives 2 + 0.5 = 2.5; 1899-12-29 at
    // 06:00 gives -1 - 0.25 = -1.25.
    const qint64 days = QDate(1899, 12, 30).daysTo(dt.date());
    const double fraction = dt.time().msecsSinceStartOfDay() / 86400000.0;
    return days >= 0 ? static_cast<double>(days) + fraction : static_cast<double>(days) - fraction;
}

// Integer columns take only integral QVariant types, so a double 3.0 or the string "3" is refused;
// Double columns take these integers as well.
bool isInteger(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

// Page layout values that differ between the two formats.
struct Geometry {
    bool jet4;
    int pageSize;
    int rowCountOffset; // the row offsets follow the row count
    int mapSize;        // bytes of a usage map row

    // The first row-offset slot sits right after the two-byte row count.
    int rowsStart() const { return rowCountOffset + 2; }
    // A map page keeps four header bytes, the rest is bitmap: Jet4 covers (4096 - 4) * 8 = 32736
    // pages per map page.
    int usageBitsPerMapPage() const { return (pageSize - 4) * 8; }
};

Geometry geometryOf(Format format)
{
    if (format == Format::Jet4)
        return {true, 4096, 0x0C, 64};
    return {false, 2048, 0x08, 128};
}

// Text as Jet stores it: UCS-2 (optionally compressed) in Jet4, code page bytes in Jet3.
class TextCodec {
public:
    // Jet4 needs no code page. For Jet3 the page is probed by converting "A", so an unknown one
    // makes valid() false and build stops before writing anything.
    TextCodec(bool jet4, int codePage) : m_jet4(jet4), m_codePage(codePage)
    {
        QByteArray probe;
        m_valid = jet4 || toCodePage(codePage, QStringLiteral("A"), &probe);
    }

    bool valid() const { return m_valid; }

    bool encode(const QString& s, bool compress, QByteArray* out)
    {
        // The compressed form is a two-byte prefix followed by one Latin-1 byte per character;
        // otherwise each character is two little-endian bytes.
        if (m_jet4) {
            *out = compress && compressible(s) ? "\xFF\xFE" + s.toLatin1() : utf16(s);
            return true;
        }
        // Jet3 has no compression; this fails when the code page lacks a character.
        return toCodePage(m_codePage, s, out);
    }

    // Names in Jet4 definitions are plain UCS-2.
    static QByteArray utf16(const QString& s)
    {
        QByteArray b;
        b.reserve(s.size() * 2);
        for (QChar c : s)
            append16(b, c.unicode());
        return b;
    }

private:
    // Whole-string compression: worth it past two characters, and only when
    // every character fits one byte; a zero byte would switch modes.
    static bool compressible(const QString& s)
    {
        // "ab" stays four UCS-2 bytes; "abc" becomes 2 + 3 = 5 bytes instead of 6.
        if (s.size() <= 2)
            return false;
        for (QChar c : s) {
            if (c.unicode() == 0 || c.unicode() > 0xFF)
                return false;
        }
        return true;
    }

    bool m_jet4;
    int m_codePage;
    bool m_valid = false;
};

// A column where it sits in the file.
struct FileColumn {
    QString name;
    quint8 code;
    int length = 0; // Text: characters
    bool autoNumber = false;
    bool compressed = false;
    int number = 0; // also its bit in the null mask
    bool fixed = false;
    // Offset within the fixed area, counted from just after the row's column count.
    int fixedOffset = 0;
    int fixedSize = 0;
    // Position among the variable columns, in column order.
    int varIndex = 0;
};

// A table with its computed layout and, once writeRows and build have run, its pages and map
// pointers.
struct FileTable {
    QString name;
    bool system = false;
    QList<FileColumn> columns;
    QList<QVariantList> rows;
    // Set by layOut: how many variable columns there are and how many bytes the fixed area takes.
    int varCount = 0;
    int fixedSize = 0;
    int definitionPage = 0;
    // Highest value seen in an autonumber column; written into the definition.
    qint64 lastAutoNumber = 0;
    // Data pages only, not long-value pages; these feed the table's usage map.
    QList<int> dataPages;
    quint32 usedMap = 0; // row pointers (page << 8 | row) of the usage map rows
    quint32 freeMap = 0;
};

// The final return is reached only for a Type value outside the listed cases.
quint8 codeOf(Type type)
{
    switch (type) {
    case Type::YesNo:
        return CodeBool;
    case Type::Byte:
        return CodeByte;
    case Type::Integer:
        return CodeInteger;
    case Type::Long:
        return CodeLong;
    case Type::Double:
        return CodeDouble;
    case Type::DateTime:
        return CodeDateTime;
    case Type::Text:
        return CodeText;
    case Type::Memo:
        return CodeMemo;
    }
    return CodeText;
}

// -1 marks a variable-length column (Text, Memo, Ole).
int fixedSizeOf(quint8 code)
{
    switch (code) {
    case CodeBool:
        return 0; // the value lives in the null mask
    case CodeByte:
        return 1;
    case CodeInteger:
        return 2;
    case CodeLong:
        return 4;
    case CodeDouble:
    case CodeDateTime:
        return 8;
    default:
        return -1;
    }
}

// Numbers columns in order and packs fixed ones from offset 0. Long, Text, Byte, Double give
// offsets 0, none, 4, 5, fixedSize 13 and varCount 1. A YesNo column counts as fixed but takes no
// bytes.
void layOut(FileTable& t)
{
    int number = 0;
    for (FileColumn& c : t.columns) {
        c.number = number++;
        c.fixedSize = fixedSizeOf(c.code);
        c.fixed = c.fixedSize >= 0;
        if (c.fixed) {
            c.fixedOffset = t.fixedSize;
            t.fixedSize += c.fixedSize;
        } else {
            c.fixedSize = 0;
            c.varIndex = t.varCount++;
        }
    }
}

// Fills data pages (or long-value pages) with rows from the end of the page
// downwards, opening a new page when the next row does not fit.
class RowPages {
public:
    // pages is the Builder's shared list, which this appends to; owner fills bytes 4 to 7 of every
    // page opened. Reserved pages are used first, in order, before new ones are appended. The
    // Geometry is held by reference and must outlive this object.
    RowPages(QList<QByteArray>& pages, const Geometry& g, QByteArray owner, QList<int> reserved = {})
        : m_pages(pages), m_g(g), m_owner(std::move(owner)), m_reserved(std::move(reserved))
    {
    }

    // Largest row an empty page holds beside its one offset slot: Jet4 4096 - 14 - 2 = 4080, Jet3
    // 2048 - 10 - 2 = 2036.
    static int capacity(const Geometry& g) { return g.pageSize - g.rowsStart() - 2; }

    // Where the row went, as a row pointer.
    quint32 add(const QByteArray& row)
    {
        // A new page opens when none is open, when 255 rows are already there (the row number in a
        // pointer is one byte), or when the row and one more offset slot would overlap the offset
        // table.
        if (m_page < 0 || m_rows >= 255 || m_top - row.size() < m_g.rowsStart() + 2 * (m_rows + 1))
            open();
        QByteArray& p = m_pages[m_page];
        m_top -= row.size();
        std::memcpy(p.data() + m_top, row.constData(), row.size());
        // Rows fill downwards, so row 0 ends at the page end and each slot holds its row's start.
        put16(p, m_g.rowsStart() + 2 * m_rows, m_top);
        ++m_rows;
        put16(p, m_g.rowCountOffset, m_rows);
        // Free space: the gap between the end of the offset table and the lowest row.
        put16(p, 2, m_top - (m_g.rowsStart() + 2 * m_rows));
        // Page index in the high bits, row number in the low byte: page 7, row 3 gives 0x703.
        return static_cast<quint32>(m_page) << 8 | static_cast<quint32>(m_rows - 1);
    }

    const QList<int>& pagesUsed() const { return m_used; }

private:
    void open()
    {
        if (!m_reserved.isEmpty()) {
            m_page = m_reserved.takeFirst();
        } else {
            m_page = m_pages.size();
            m_pages.append(QByteArray());
        }
        // The page is rebuilt whole, so a reserved page loses what it held.
        QByteArray p(m_g.pageSize, '\0');
        p[0] = static_cast<char>(PageData);
        p[1] = 0x01;
        std::memcpy(p.data() + 4, m_owner.constData(), 4);
        m_pages[m_page] = p;
        m_used.append(m_page);
        m_rows = 0;
        m_top = m_g.pageSize;
    }

    QList<QByteArray>& m_pages;
    const Geometry& m_g;
    QByteArray m_owner;
    QList<int> m_reserved;
    QList<int> m_used;
    int m_page = -1;
    int m_rows = 0;
    int m_top = 0;
};

// Data pages name their table by its definition page, little endian; long-value pages carry "LVAL"
// instead and map-row pages zero.
QByteArray ownerOf(int definitionPage)
{
    QByteArray b;
    append32(b, static_cast<quint32>(definitionPage));
    return b;
}

// build appends to m_tables and m_pages, which nothing clears, so each Builder serves a single
// build.
class Builder {
public:
    Builder(Format format, int codePage) : m_g(geometryOf(format)), m_codePage(codePage), m_text(m_g.jet4, codePage) {}

    QByteArray build(const QList<Table>& tables, QString* error, Layout* layout);

private:
    bool prepare(const QList<Table>& tables);
    FileTable catalog() const;
    FileTable relationships() const;
    bool writeRows(FileTable& t);
    bool encodeRow(const FileTable& t, const QVariantList& row, RowPages& longValues, QByteArray* out);
    bool encodeValue(const FileColumn& c, const QVariant& v, RowPages& longValues, QByteArray* out);
    QByteArray encodeMemo(const QByteArray& bytes, RowPages& longValues);
    quint32 addLongValue(RowPages& longValues, const QByteArray& row);
    QByteArray usageMap(const QList<int>& pages);
    QByteArray globalUsageMap();
    bool writeDefinition(const FileTable& t);
    void writeHeader();
    bool fail(const QString& message)
    {
        m_error = message;
        return false;
    }

    Geometry m_g;
    int m_codePage;
    TextCodec m_text;
    QList<QByteArray> m_pages;
    QList<FileTable> m_tables; // the catalog first
    QString m_error;
    // One Placement per entry of m_tables, in the same order.
    Layout m_layout;
    Placement* m_placing = nullptr; // the table whose rows are being written
};

// The catalog and relationships come first, so they get definition pages 2 and 3, and user tables
// follow in input order. Only the column declarations are checked here; row values are checked in
// encodeRow.
bool Builder::prepare(const QList<Table>& tables)
{
    m_tables.append(catalog());
    m_tables.append(relationships());
    for (const Table& in : tables) {
        FileTable t;
        t.name = in.name;
        if (in.columns.isEmpty() || in.columns.size() > 255)
            return fail(QStringLiteral("table %1: 1 to 255 columns").arg(in.name));
        for (const Column& c : in.columns) {
            FileColumn fc;
            fc.name = c.name;
            fc.code = codeOf(c.type);
            fc.length = c.length;
            fc.autoNumber = c.autoNumber;
            fc.compressed = c.compressed;
            if (c.type == Type::Text && (c.length < 1 || c.length > 255))
                return fail(QStringLiteral("%1.%2: text length must be 1..255").arg(in.name, c.name));
            if (c.autoNumber && c.type != Type::Long)
                return fail(QStringLiteral("%1.%2: only Long columns count by themselves").arg(in.name, c.name));
            t.columns.append(fc);
        }
        t.rows = in.rows;
        m_tables.append(t);
    }
    // The system tables are laid out too.
    for (FileTable& t : m_tables)
        layOut(t);
    return true;
}

// MSysObjects with the columns readers look up by name; Id is the definition page.
FileTable Builder::catalog() const
{
    FileTable t;
    t.name = QStringLiteral("MSysObjects");
    t.system = true;
    auto add = [&t](const char* name, quint8 code, int length = 0) {
        FileColumn c;
        c.name = QString::fromLatin1(name);
        c.code = code;
        c.length = length;
        // The flag only matters for Text and Memo columns.
        c.compressed = true;
        t.columns.append(c);
    };
    add("Id", CodeLong);
    add("ParentId", CodeLong);
    add("Name", CodeText, 128);
    add("Type", CodeInteger);
    add("DateCreate", CodeDateTime);
    add("DateUpdate", CodeDateTime);
    add("Flags", CodeLong);
    add("ForeignName", CodeText, 128);
    add("Database", CodeMemo);
    add("Connect", CodeMemo);
    // Every catalog row leaves this column NULL, and encodeValue writes no Ole values.
    add("LvProp", CodeOle);
    return t;
}

// Empty, but readers that print a schema look for it and complain when it is missing.
FileTable Builder::relationships() const
{
    FileTable t;
    t.name = QStringLiteral("MSysRelationships");
    t.system = true;
    // The relationships table has no rows; only its columns are written.
    for (const char* name : {"ccolumn", "grbit", "icolumn"}) {
        FileColumn c;
        c.name = QString::fromLatin1(name);
        c.code = CodeLong;
        t.columns.append(c);
    }
    for (const char* name : {"szColumn", "szObject", "szReferencedColumn", "szReferencedObject", "szRelationship"}) {
        FileColumn c;
        c.name = QString::fromLatin1(name);
        c.code = CodeText;
        c.length = 64;
        c.compressed = true;
        t.columns.append(c);
    }
    return t;
}

// Produces the stored bytes of one value that is neither NULL nor Yes/No: exact width for fixed
// types, encoded bytes for Text, the memo field for Memo. A wrong type, range or length fails with
// the column named in m_error.
bool Builder::encodeValue(const FileColumn& c, const QVariant& v, RowPages& longValues, QByteArray* out)
{
    const QString where = QStringLiteral("column %1").arg(c.name);
    out->clear();
    switch (c.code) {
    case CodeByte:
    case CodeInteger:
    case CodeLong: {
        if (!isInteger(v))
            return fail(where + QStringLiteral(": not an integer"));
        const qint64 n = v.toLongLong();
        // Byte is unsigned 0..255, Integer and Long are signed 16 and 32 bit; negatives keep their
        // two's-complement low bytes, so -1 in an Integer column is FF FF.
        const qint64 low = c.code == CodeByte ? 0 : c.code == CodeInteger ? -32768 : -2147483648LL;
        const qint64 high = c.code == CodeByte ? 255 : c.code == CodeInteger ? 32767 : 2147483647LL;
        if (n < low || n > high)
            return fail(where + QStringLiteral(": %1 out of range").arg(n));
        if (c.code == CodeByte)
            append8(*out, static_cast<quint32>(n));
        else if (c.code == CodeInteger)
            append16(*out, static_cast<quint32>(n));
        else
            append32(*out, static_cast<quint32>(n));
        return true;
    }
    case CodeDouble:
        if (!isInteger(v) && v.typeId() != QMetaType::Double && v.typeId() != QMetaType::Float)
            return fail(where + QStringLiteral(": not a number"));
        appendDouble(*out, v.toDouble());
        return true;
    case CodeDateTime:
        if (v.typeId() != QMetaType::QDateTime || !v.toDateTime().isValid())
            return fail(where + QStringLiteral(": not a date and time"));
        appendDouble(*out, accessDate(v.toDateTime()));
        return true;
    case CodeText:
    case CodeMemo: {
        if (v.typeId() != QMetaType::QString)
            return fail(where + QStringLiteral(": not text"));
        const QString s = v.toString();
        // The limit counts UTF-16 units and is checked before encoding.
        if (c.code == CodeText && s.size() > c.length)
            return fail(where + QStringLiteral(": \"%1\" is longer than %2 characters").arg(s).arg(c.length));
        // Text is offered compression whenever the column allows it, memos only up to 1024
        // characters; compressible() may still refuse.
        const bool compress = c.compressed && (c.code == CodeText || s.size() <= CompressibleMemoChars);
        QByteArray bytes;
        if (!m_text.encode(s, compress, &bytes))
            return fail(where + QStringLiteral(": \"%1\" has characters code page %2 lacks").arg(s).arg(m_codePage));
        *out = c.code == CodeText ? bytes : encodeMemo(bytes, longValues);
        return true;
    }
    default:
        return fail(where + QStringLiteral(": values of this type are not written"));
    }
}

// The 12-byte memo field: length with the storage in its top bits, then the
// long-value row pointer. Long memos are chained from page to page, each piece
// led by the pointer to the next; the pieces are written last first so each
// knows where its successor went.
QByteArray Builder::encodeMemo(const QByteArray& bytes, RowPages& longValues)
{
    QByteArray field;
    const auto length = static_cast<quint32>(bytes.size());
    // Up to 200 bytes: flag 0x80000000 with the length, two zero words, then the data; 150 bytes
    // make a 162-byte field.
    if (bytes.size() <= InlineMemoLimit) {
        append32(field, 0x80000000u | length);
        append32(field, 0);
        append32(field, 0);
        return field + bytes;
    }
    // One long-value row: flag 0x40000000 and that row's pointer.
    if (bytes.size() <= RowPages::capacity(m_g)) {
        append32(field, 0x40000000u | length);
        append32(field, addLongValue(longValues, bytes));
        append32(field, 0);
        return field;
    }
    // Each piece gives four bytes to the next pointer. Jet4 pieces carry 4076 bytes, so 10000
    // bytes start pieces at 8152, 4076 and 0; the 8152 piece is written first with next 0, and the
    // pointer to the piece at 0 ends up in the field.
    const int piece = RowPages::capacity(m_g) - 4;
    quint32 next = 0;
    for (int start = (bytes.size() - 1) / piece * piece; start >= 0; start -= piece) {
        QByteArray row;
        append32(row, next);
        row += bytes.mid(start, piece);
        next = addLongValue(longValues, row);
    }
    // The chained form has no flag bits in the length.
    append32(field, length);
    append32(field, next);
    append32(field, 0);
    return field;
}

// Records every long-value row in the current table's Placement, memo pieces in the order written
// (last first).
quint32 Builder::addLongValue(RowPages& longValues, const QByteArray& row)
{
    const quint32 pointer = longValues.add(row);
    if (m_placing)
        m_placing->longValues.append(pointer);
    return pointer;
}

// Row layout: column count (two bytes in Jet4, one in Jet3), fixed area, variable data, offset
// table, variable count, then the null mask at the very end.
bool Builder::encodeRow(const FileTable& t, const QVariantList& row, RowPages& longValues, QByteArray* out)
{
    if (row.size() != t.columns.size())
        return fail(QStringLiteral("%1 values for %2 columns").arg(row.size()).arg(t.columns.size()));
    QByteArray fixed(t.fixedSize, '\0');
    // One bit per column number, set when a value is present or a Yes/No is true.
    QByteArray nullMask((t.columns.size() + 7) / 8, '\0');
    QList<QByteArray> variable(t.varCount);
    for (const FileColumn& c : t.columns) {
        const QVariant& v = row[c.number];
        // A Yes/No value is only its mask bit; NULL counts as false.
        if (c.code == CodeBool) {
            if (v.isValid() && v.typeId() != QMetaType::Bool)
                return fail(QStringLiteral("column %1: not a Yes/No value").arg(c.name));
            if (v.toBool())
                nullMask[c.number / 8] = static_cast<char>(nullMask[c.number / 8] | (1 << (c.number % 8)));
            continue;
        }
        // NULL leaves the bit clear and fixed bytes zero; an empty variable value makes its offset
        // equal the next.
        if (!v.isValid())
            continue;
        QByteArray bytes;
        if (!encodeValue(c, v, longValues, &bytes))
            return false;
        nullMask[c.number / 8] = static_cast<char>(nullMask[c.number / 8] | (1 << (c.number % 8)));
        if (c.fixed)
            std::memcpy(fixed.data() + c.fixedOffset, bytes.constData(), bytes.size());
        else
            variable[c.varIndex] = bytes;
    }

    QByteArray r;
    if (m_g.jet4)
        append16(r, t.columns.size());
    else
        append8(r, t.columns.size());
    r += fixed;
    if (t.varCount == 0) {
        *out = r + nullMask;
        return true;
    }
    QList<int> offsets; // one per variable column, then the end of the data
    for (const QByteArray& v : variable) {
        offsets.append(r.size());
        r += v;
    }
    offsets.append(r.size());

    if (m_g.jet4) {
        // Offsets are stored last first: the end of the data, then the last column's start down to
        // the first's.
        for (int i = t.varCount; i >= 0; --i)
            append16(r, offsets[i]);
        append16(r, t.varCount);
    } else {
        // One-byte offsets: each jump entry names the first offset past the
        // next 256-byte boundary. Their count follows from the row's whole
        // length, which includes them, so settle it first; a boundary no
        // offset passes gets the dummy 0xFF.
        const int base = r.size() + offsets.size() + 1 + nullMask.size();
        int jumps = 0;
        while ((base + jumps - 1) / 256 != jumps)
            jumps = (base + jumps - 1) / 256;
        for (int i = t.varCount; i >= 0; --i)
            append8(r, offsets[i] & 0xFF);
        // Entries run from the highest boundary down; entry j names the first offset at or past
        // 256 * (j + 1).
        for (int j = jumps - 1; j >= 0; --j) {
            int first = 0xFF;
            for (int i = 0; i < offsets.size(); ++i) {
                if (offsets[i] >= 256 * (j + 1)) {
                    first = i;
                    break;
                }
            }
            append8(r, first);
        }
        append8(r, t.varCount);
    }
    *out = r + nullMask;
    // Checked after the whole row is built; writeRows relies on every row fitting a page.
    if (out->size() > RowPages::capacity(m_g))
        return fail(QStringLiteral("a row of %1 is %2 bytes, more than a page holds").arg(t.name).arg(out->size()));
    return true;
}

// Each table gets its own data and long-value page sets, so no page mixes tables or rows with long
// values; pages of both are appended as they fill.
bool Builder::writeRows(FileTable& t)
{
    RowPages data(m_pages, m_g, ownerOf(t.definitionPage));
    RowPages longValues(m_pages, m_g, QByteArrayLiteral("LVAL"));
    int n = 0;
    for (const QVariantList& row : std::as_const(t.rows)) {
        ++n;
        QByteArray bytes;
        if (!encodeRow(t, row, longValues, &bytes)) {
            // n is 1-based.
            m_error = QStringLiteral("%1, row %2: %3").arg(t.name).arg(n).arg(m_error);
            return false;
        }
        const quint32 pointer = data.add(bytes);
        if (m_placing)
            m_placing->rows.append(pointer);
        for (const FileColumn& c : std::as_const(t.columns)) {
            // Autonumbers are taken from the rows as given, never generated; the definition
            // records the largest non-NULL one.
            if (c.autoNumber && row[c.number].isValid())
                t.lastAutoNumber = std::max(t.lastAutoNumber, row[c.number].toLongLong());
        }
    }
    // Long-value pages stay out of the table's map; only the whole-file map counts them.
    t.dataPages = data.pagesUsed();
    return true;
}

// A page map row. Pages close together fit the inline form (a start page and
// a bitmap); otherwise the row points to map pages, each a bitmap of the pages
// from its own stretch of the file on.
QByteArray Builder::usageMap(const QList<int>& pages)
{
    // An empty page list gives an all-zero row.
    QByteArray map(m_g.mapSize, '\0');
    if (pages.isEmpty())
        return map;
    // Inline form: byte 0 zero, start page at 1..4, bitmap from byte 5, covering (64 - 5) * 8 =
    // 472 pages in Jet4 and 984 in Jet3. Pages 10, 11 and 40 give start 10 and bits 0, 1 and 30.
    const int inlineBits = (m_g.mapSize - 5) * 8;
    if (pages.last() - pages.first() < inlineBits) {
        put32(map, 1, pages.first());
        for (int p : pages)
            map[5 + (p - pages.first()) / 8] =
                static_cast<char>(map[5 + (p - pages.first()) / 8] | (1 << ((p - pages.first()) % 8)));
        return map;
    }
    // Reference form: byte 0 is 1, then a four-byte page number per slot, slot p / bits; Jet4 has
    // (64 - 1) / 4 = 15 slots. A map page is appended when its slot is first needed.
    map[0] = 0x01;
    const int bits = m_g.usageBitsPerMapPage();
    QList<int> mapPages((m_g.mapSize - 1) / 4, 0);
    for (int p : pages) {
        const int slot = p / bits;
        if (mapPages[slot] == 0) {
            mapPages[slot] = m_pages.size();
            QByteArray page(m_g.pageSize, '\0');
            page[0] = static_cast<char>(PageUsageMap);
            page[1] = 0x01;
            m_pages.append(page);
            put32(map, 1 + 4 * slot, mapPages[slot]);
        }
        QByteArray& page = m_pages[mapPages[slot]];
        const int bit = p % bits;
        // The bitmap begins after the map page's four header bytes.
        page[4 + bit / 8] = static_cast<char>(page[4 + bit / 8] | (1 << (bit % 8)));
    }
    return map;
}

// Every page of the file, including the map pages this map may add itself.
QByteArray Builder::globalUsageMap()
{
    const int total = m_pages.size();
    int ownPages = 0;
    // When the pages outgrow the inline form, the map pages it will add are pages too; the loop
    // raises ownPages until it reaches (total + ownPages - 1) / bits + 1. In Jet4, 1000 pages need
    // one, so pages 0 to 1000 are marked, 1000 being the page usageMap appends.
    if (total > (m_g.mapSize - 5) * 8) {
        ownPages = 1;
        while ((total + ownPages - 1) / m_g.usageBitsPerMapPage() + 1 > ownPages)
            ++ownPages;
    }
    QList<int> all;
    for (int p = 0; p < total + ownPages; ++p)
        all.append(p);
    return usageMap(all);
}

bool Builder::writeDefinition(const FileTable& t)
{
    // The whole definition must fit one page.
    QByteArray d;
    append8(d, PageTableDefinition);
    append8(d, 0x01);
    // Jet4 keeps the free space here; Jet3 has two fixed bytes instead.
    if (m_g.jet4)
        append16(d, 0); // free space, set below
    else
        d.append("VC", 2);
    append32(d, 0); // no continuation page

    append32(d, 0); // definition length, set below
    if (m_g.jet4)
        append32(d, 0);
    // Row count, then the last autonumber; Jet4 also sets its increment byte when any was seen.
    append32(d, t.rows.size());
    append32(d, static_cast<quint32>(t.lastAutoNumber));
    if (m_g.jet4) {
        append8(d, t.lastAutoNumber > 0 ? 1 : 0);
        d.append(3, '\0');
        append32(d, 0);
        d.append(8, '\0');
    }
    // Marks system or user table.
    append8(d, t.system ? 0x53 : 0x4E);
    append16(d, t.columns.size());
    append16(d, t.varCount);
    append16(d, t.columns.size());
    append32(d, 0); // no indexes
    append32(d, 0);
    // The map row pointers build assigned before calling this.
    append32(d, t.usedMap);
    append32(d, t.freeMap);

    // Definitions start at page 2 in m_tables order, and m_layout.tables follows the same order.
    Placement& placement = m_layout.tables[t.definitionPage - 2];
    placement.definitionPage = t.definitionPage;
    placement.usageMap = t.usedMap;
    for (const FileColumn& c : t.columns) {
        // The descriptor's absolute offset in the file.
        placement.columnDescriptors.append(t.definitionPage * m_g.pageSize + d.size());
        const bool text = c.code == CodeText || c.code == CodeMemo;
        quint8 flags = c.autoNumber ? FlagAutoNumber : FlagNullable;
        if (c.fixed)
            flags |= FlagFixed;
        // Text length is in bytes, two per character in Jet4, so Text(50) gives 100; other columns
        // give their fixed size, 0 for Memo and Yes/No.
        const int length = c.code == CodeText ? (m_g.jet4 ? 2 * c.length : c.length) : c.fixedSize;
        append8(d, c.code);
        if (m_g.jet4)
            append32(d, 0);
        append16(d, c.number);
        append16(d, c.fixed ? 0 : c.varIndex);
        append16(d, c.number);
        if (m_g.jet4) {
            append16(d, text ? GeneralSortOrder : 0);
            append16(d, 0);
            append8(d, flags);
            append8(d, text && c.compressed ? 0x01 : 0x00);
            append32(d, 0);
        } else {
            append16(d, text ? GeneralSortOrder : 0);
            // Jet3 text columns carry the file's code page.
            append16(d, text ? m_codePage : 0);
            append16(d, 0);
            append8(d, flags);
        }
        append16(d, c.fixed ? c.fixedOffset : 0);
        append16(d, length);
    }
    for (const FileColumn& c : t.columns) {
        QByteArray name;
        if (m_g.jet4) {
            name = TextCodec::utf16(c.name);
            append16(d, name.size());
        } else {
            // Jet3 names are code page bytes with a one-byte length, at most 64; Jet4 names are
            // uncompressed UCS-2 with a two-byte length.
            if (!m_text.encode(c.name, false, &name) || name.size() > 64)
                return fail(QStringLiteral("column name %1 cannot be written").arg(c.name));
            append8(d, name.size());
        }
        d += name;
    }
    append16(d, 0xFFFF); // no long-value column maps follow

    if (d.size() > m_g.pageSize)
        return fail(QStringLiteral("the definition of %1 does not fit one page").arg(t.name));
    // Definition length at offset 8; Jet4's free space is the rest of the page less eight.
    put32(d, 8, d.size());
    if (m_g.jet4)
        put16(d, 2, m_g.pageSize - d.size() - 8);
    d.append(m_g.pageSize - d.size(), '\0');
    m_pages[t.definitionPage] = d;
    return true;
}

void Builder::writeHeader()
{
    QByteArray& p = m_pages[0];
    // Page 0 was appended blank; it is cleared again and filled here.
    p.fill('\0');
    p[1] = 0x01;
    std::memcpy(p.data() + 4, "Standard Jet DB", 15);
    // 1 marks Jet4, 0 Jet3.
    put32(p, 0x14, m_g.jet4 ? 1 : 0);
    // Inside the masked region. The database key stays zero: a nonzero key
    // means every page is encrypted. Jet4's creation date is left at zero too,
    // as the password's own mask derives from it and the password is empty.
    put16(p, m_g.jet4 ? 0x6E : 0x3A, GeneralSortOrder);
    put16(p, 0x3C, m_codePage);
    put32(p, 0x3E, 0);
    // The sort order and code page are put before masking, so they land in the masked region: 128
    // bytes from 0x18 in Jet4, 126 in Jet3.
    rc4(p, 0x18, m_g.jet4 ? 128 : 126, HeaderKey.data(), static_cast<int>(HeaderKey.size()));
}

QByteArray Builder::build(const QList<Table>& tables, QString* error, Layout* layout)
{
    auto failed = [&]() {
        if (error)
            *error = m_error;
        return QByteArray();
    };
    if (!m_text.valid()) {
        m_error = QStringLiteral("code page %1 is unknown").arg(m_codePage);
        return failed();
    }
    if (!prepare(tables))
        return failed();

    // Page 0 is the header, page 1 holds the usage maps, page 2 the catalog's
    // definition (readers start there), then the other definitions.
    const QByteArray blank(m_g.pageSize, '\0');
    // Header, map page and one definition page per table are reserved before any rows, so
    // definition numbers are known and data pages follow them.
    for (int p = 0; p < 2 + m_tables.size(); ++p)
        m_pages.append(blank);
    for (int i = 0; i < m_tables.size(); ++i)
        m_tables[i].definitionPage = 2 + i;

    // Rows are appended before writeRows reaches the catalog (index 0), so it lists every table,
    // itself and the relationships table included.
    FileTable& catalogTable = m_tables[0];
    const QDateTime created(QDate(2024, 9, 1), QTime(8, 0));
    auto catalogRow = [&](const FileTable& t) {
        // Id is the definition page, Type is 1, system tables carry their flags; the memo and Ole
        // columns stay NULL.
        return QVariantList{t.definitionPage,
                            static_cast<int>(TablesContainerId),
                            t.name,
                            1,
                            created,
                            created,
                            t.system ? static_cast<int>(SystemObjectFlags) : 0,
                            {},
                            {},
                            {},
                            {}};
    };
    for (const FileTable& t : std::as_const(m_tables))
        catalogTable.rows.append(catalogRow(t));
    m_layout.pageSize = m_g.pageSize;
    for (const FileTable& t : std::as_const(m_tables))
        m_layout.tables.append(Placement{t.name, 0, 0, {}, {}, {}});
    for (int i = 0; i < m_tables.size(); ++i) {
        m_placing = &m_layout.tables[i];
        if (!writeRows(m_tables[i]))
            return failed();
    }
    m_placing = nullptr;

    QList<QByteArray> maps;
    // Two map rows per table, used pages then an all-zero free map; after the whole-file map is
    // prepended, table i's rows sit at 1 + 2i and 2 + 2i.
    for (FileTable& t : m_tables) {
        maps.append(usageMap(t.dataPages));
        maps.append(QByteArray(m_g.mapSize, '\0')); // no page is kept for inserts
    }
    // The map rows go on page 1 and, when they do not fit, on pages added now
    // so that the whole-file map below counts them.
    const int perPage = std::min(255, (m_g.pageSize - m_g.rowsStart()) / (m_g.mapSize + 2));
    QList<int> mapPages{1};
    // Pages needed for all map rows plus the whole-file one, less page 1. Five Jet4 tables give 11
    // rows, so no extra page. They are added before globalUsageMap so it counts them.
    for (int extra = (static_cast<int>(maps.size()) + 1 + perPage - 1) / perPage - 1; extra > 0; --extra) {
        mapPages.append(m_pages.size());
        m_pages.append(blank);
    }
    // Computed after every other page exists; any map pages it appends are covered by itself.
    maps.prepend(globalUsageMap());
    // Page 1 and the extra pages are reopened as data pages with a zero owner, so the whole-file
    // map is page 1, row 0.
    RowPages mapRows(m_pages, m_g, QByteArray(4, '\0'), mapPages);
    QList<quint32> pointers;
    for (const QByteArray& map : std::as_const(maps))
        pointers.append(mapRows.add(map));
    for (int i = 0; i < m_tables.size(); ++i) {
        m_tables[i].usedMap = pointers[1 + 2 * i];
        m_tables[i].freeMap = pointers[2 + 2 * i];
        if (!writeDefinition(m_tables[i]))
            return failed();
    }
    // The header comes last, once the code page and sort order are settled.
    writeHeader();

    QByteArray file;
    file.reserve(m_pages.size() * m_g.pageSize);
    for (const QByteArray& p : std::as_const(m_pages))
        file += p;
    if (layout)
        *layout = m_layout;
    return file;
}

} // namespace

QByteArray build(Format format, const QList<Table>& tables, int jet3CodePage, QString* error, Layout* layout)
{
    Builder builder(format, jet3CodePage);
    return builder.build(tables, error, layout);
}

// Reads a row's bytes back from a built file: the page from the pointer's high bits, the row from
// its low byte. A page beyond the file or a row past the count gives {-1, 0}.
QPair<int, int> rowSpan(const QByteArray& file, Format format, quint32 pointer)
{
    const Geometry g = geometryOf(format);
    const auto word = [&](qsizetype at) {
        return static_cast<int>(static_cast<quint8>(file[at]) | static_cast<quint8>(file[at + 1]) << 8);
    };
    const qsizetype page = qsizetype(pointer >> 8) * g.pageSize;
    const int row = static_cast<int>(pointer & 0xFF);
    if (page + g.pageSize > file.size() || row >= word(page + g.rowCountOffset))
        return {-1, 0};
    // Only the low 13 bits of a slot are the offset; the bits above are ignored.
    const int start = word(page + g.rowsStart() + 2 * row) & 0x1FFF;
    // Rows fill downwards, so a row ends where the previous one starts, and row 0 at the page end.
    // In Jet4, pointer 0x0302 reads page 3 at byte 12288, slot at 12288 + 14 + 4.
    const int end = row == 0 ? g.pageSize : word(page + g.rowsStart() + 2 * (row - 1)) & 0x1FFF;
    return {static_cast<int>(page) + start, end - start};
}

bool write(const QString& path, Format format, const QList<Table>& tables, QString* error, int jet3CodePage)
{
    const QByteArray bytes = build(format, tables, jet3CodePage, error);
    // build reports failure as an empty result, with error already set.
    if (bytes.isEmpty())
        return false;
    QSaveFile file(path);
    // QSaveFile writes beside the target and replaces it only on commit, so a failed write leaves
    // an existing file as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

} // namespace jet
