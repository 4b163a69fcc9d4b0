#pragma once
// Writes small Access databases (Jet 3 and Jet 4 .mdb files) from plain tables,
// so the importer's tests have real files to read without Access at hand.
//
// The file holds what a reader needs to list the tables, their columns and
// every row: the header page, the catalog (MSysObjects, and an empty
// MSysRelationships), one definition page per table, data pages with usage
// maps, and long-value pages for larger memos. It has no indexes, properties,
// queries or forms: readers find rows through the usage maps and do not need
// them. Output is deterministic: the same tables give the same bytes.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

namespace jet {

enum class Format { Jet3, Jet4 };

enum class Type { YesNo, Byte, Integer, Long, Double, DateTime, Text, Memo };

struct Column {
    QString name;
    Type type;
    int length = 0;          // Text: maximum characters (1..255)
    bool autoNumber = false; // Long only
    bool compressed = true;  // Jet4 Text/Memo: Unicode compression where the value allows it
};

// Values, one per column in column order: an invalid QVariant is NULL (YesNo
// is never NULL: it reads as false); bool; int/qint64; double; QDateTime
// (local wall-clock time); QString for Text and Memo. Autonumber columns take
// the value given.
struct Table {
    QString name;
    QList<Column> columns;
    QList<QVariantList> rows;
};

// Where the builder put a table, for tests that damage a file on purpose.
// Row pointers are page << 8 | row, as the file itself keeps them.
struct Placement {
    QString name;
    int definitionPage = 0;
    quint32 usageMap = 0;
    QList<quint32> rows;          // each row, in the order given
    QList<quint32> longValues;    // each long-value piece, in the order written
    QList<int> columnDescriptors; // file offset of each column's descriptor
};

struct Layout {
    int pageSize = 0;
    QList<Placement> tables; // MSysObjects and MSysRelationships first
};

// Where the row a pointer names lies in the file: its offset and length, or
// an offset of -1 when there is no such row.
QPair<int, int> rowSpan(const QByteArray& file, Format format, quint32 pointer);

// The whole file, or an empty array with the reason in *error when a value
// does not fit its column. jet3CodePage is the code page of Jet3 text (and is
// recorded in the header, where readers look for it).
QByteArray build(Format format, const QList<Table>& tables, int jet3CodePage = 936, QString* error = nullptr,
                 Layout* layout = nullptr);

bool write(const QString& path, Format format, const QList<Table>& tables, QString* error = nullptr,
           int jet3CodePage = 936);

} // namespace jet
