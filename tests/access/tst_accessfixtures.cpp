// The written Access files checked with mdbtools' own readers, which share no
// code with the writer: the table list, columns and types, row counts and
// every value of every row. Run by ctest, it also leaves the named fixture
// files and their pictures in $ACCESS_FIXTURES_DIR for the importer's tests,
// so every file those tests read has been checked here first.

#include "AccessFixtures.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QImage>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#if __has_include(<glib.h>)
#include <glib.h> // before mdbtools.h, which includes it inside extern "C"
#endif
#include <mdbtools.h>

#include <memory>

using jet::Column;
using jet::Table;
using jet::Type;

// Registered so QFETCH and QTest::addColumn can carry the format, a single column and a list of
// tables as test data.
Q_DECLARE_METATYPE(jet::Format)
Q_DECLARE_METATYPE(jet::Column)
Q_DECLARE_METATYPE(QList<jet::Table>)

namespace {

// One CSV field: quoted records whether mdb-export put it in quotes, which tells a text or date
// from a number or NULL with the same characters.
struct Cell {
    QString text;
    bool quoted = false;
    bool operator==(const Cell& o) const { return text == o.text && quoted == o.quoted; }
};

QString show(const Cell& c)
{
    return c.quoted ? QLatin1Char('"') + c.text + QLatin1Char('"') : c.text;
}

// mdb-export's CSV: quoted fields may hold commas, doubled quotes and line breaks.
QList<QList<Cell>> parseCsv(const QString& csv)
{
    QList<QList<Cell>> rows;
    QList<Cell> row;
    Cell cell;
    bool inQuotes = false;
    for (int i = 0; i < csv.size(); ++i) {
        const QChar c = csv[i];
        if (inQuotes) {
            // Inside quotes a doubled quote adds one quote character and skips the second, so
            // "a""b" gives a"b.
            if (c == QLatin1Char('"') && i + 1 < csv.size() && csv[i + 1] == QLatin1Char('"')) {
                cell.text += c;
                ++i;
            } else if (c == QLatin1Char('"')) {
                inQuotes = false;
            } else {
                cell.text += c;
            }
        } else if (c == QLatin1Char('"')) {
            inQuotes = true;
            cell.quoted = true;
        } else if (c == QLatin1Char(',')) {
            row.append(cell);
            cell = Cell();
        } else if (c == QLatin1Char('\n')) {
            row.append(cell);
            rows.append(row);
            row.clear();
            cell = Cell();
        } else {
            cell.text += c;
        }
    }
    // A final line with no newline is still kept, while a trailing newline leaves row and cell
    // empty and adds no extra row: "a,b\n" gives one row.
    if (!row.isEmpty() || !cell.text.isEmpty())
        rows.append(row << cell);
    return rows;
}

// Passed to mdb-export for both dates and times, and matches the Qt pattern used in exported(), so
// the two sides print dates alike.
const char* const DateFormat = "%Y-%m-%d %H:%M:%S";

// What mdb-export prints for a value: texts and dates quoted; an empty text
// cannot be told from NULL.
Cell exported(const Column& column, const QVariant& v)
{
    // Checked before validity, so an invalid YesNo value exports as 0, as the writer stores a
    // missing YesNo as false.
    if (column.type == Type::YesNo)
        return {v.toBool() ? QStringLiteral("1") : QStringLiteral("0")};
    if (!v.isValid())
        return {};
    switch (column.type) {
    case Type::Double:
        // Fifteen significant digits in 'g' form, so 0.1 prints as 0.1 and 2.5 as 2.5.
        return {QString::number(v.toDouble(), 'g', 15)};
    case Type::DateTime:
        return {v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), true};
    case Type::Text:
    case Type::Memo:
        // Only non-empty texts are expected quoted; an empty text yields an empty unquoted cell,
        // the same as NULL.
        return {v.toString(), !v.toString().isEmpty()};
    default:
        // Byte, Integer and Long all print as plain integers.
        return {QString::number(v.toLongLong())};
    }
}

// The access backend's words for each type.
QString schemaType(const Column& c)
{
    switch (c.type) {
    case Type::YesNo:
        return QStringLiteral("Boolean NOT NULL");
    case Type::Byte:
        return QStringLiteral("Byte");
    case Type::Integer:
        return QStringLiteral("Integer");
    case Type::Long:
        return QStringLiteral("Long Integer");
    case Type::Double:
        return QStringLiteral("Double");
    case Type::DateTime:
        return QStringLiteral("DateTime");
    case Type::Text:
        return QStringLiteral("Text (%1)").arg(c.length);
    case Type::Memo:
        // Every memo is expected with this same text, with no per-column length.
        return QStringLiteral("Memo/Hyperlink (255)");
    }
    return {};
}

// The CREATE TABLE blocks of mdb-schema: table name to its column lines.
QMap<QString, QStringList> schemaColumns(const QString& schema, const QString& open, const QString& close)
{
    QMap<QString, QStringList> tables;
    // Group 1 is the table name between the backend's opening and closing quotes, group 2 the
    // column lines between " (" and ");"; the lazy match with dots spanning lines stops at the
    // first ");", so each match is one table.
    const QRegularExpression create(
        QStringLiteral("CREATE TABLE (?:IF NOT EXISTS )?%1([^\\n]+)%2\\s*\\n \\(\\n(.*?)\\n\\);")
            .arg(QRegularExpression::escape(open), QRegularExpression::escape(close)),
        QRegularExpression::DotMatchesEverythingOption);
    for (const QRegularExpressionMatch& m : create.globalMatch(schema)) {
        QStringList columns;
        for (QString line : m.captured(2).split(QLatin1Char('\n'))) {
            line = line.trimmed();
            if (line.endsWith(QLatin1Char(',')))
                line.chop(1);
            // Trailing commas are cut and runs of whitespace collapse to one space, so
            // "[id]\t\tLong Integer," becomes "[id] Long Integer".
            columns.append(line.simplified());
        }
        tables.insert(m.captured(1), columns);
    }
    return tables;
}

// Deleters for unique_ptr, so the handle and table definitions are released on each early return a
// failing QVERIFY causes.
struct MdbHandleCloser {
    void operator()(MdbHandle* h) const { mdb_close(h); }
};
struct MdbTableFree {
    void operator()(MdbTableDef* t) const { mdb_free_tabledef(t); }
};

} // namespace

class TestAccessFixtures : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void readersGetEveryValueBack_data();
    void readersGetEveryValueBack();
    void nullMaskKeepsEmptyTextApartFromNull_data();
    void nullMaskKeepsEmptyTextApartFromNull();
    void picturesForRelativePaths();
    void sameTablesSameBytes();
    void refusesValuesThatDoNotFit_data();
    void refusesValuesThatDoNotFit();

private:
    void addFixtureRows();
    QByteArray run(const QStringList& arguments); // stdout, stderr must be empty

    // Holds the extra files, and the fixtures directory when ACCESS_FIXTURES_DIR is unset, for the
    // whole run.
    QTemporaryDir m_temp;
    QString m_fixtures;
    // Each file's path with the tables it was built from; filled by initTestCase and read by both
    // data functions.
    QList<QPair<QString, QList<Table>>> m_files;
};

void TestAccessFixtures::initTestCase()
{
    QVERIFY(m_temp.isValid());
    m_fixtures = qEnvironmentVariable("ACCESS_FIXTURES_DIR", m_temp.filePath(QStringLiteral("fixtures")));
    // Earlier runs' files are removed first, since picturesForRelativePaths counts every .jpg
    // under this directory and stale ones would break its comparison.
    QDir(m_fixtures).removeRecursively();
    QString error;
    QVERIFY2(accessfixtures::writeFixtures(m_fixtures, &error), qPrintable(error));
    for (const accessfixtures::NamedFixture& f : accessfixtures::namedFixtures())
        m_files.append({QDir(m_fixtures).filePath(f.fileName), f.tables});

    // Beyond the named files: long memos spread over many pages in both
    // formats, and the odd bank's types and NULLs in Jet3.
    const QList<accessfixtures::NamedFixture> extra = {
        {QStringLiteral("memo4.mdb"), jet::Format::Jet4, accessfixtures::longMemos()},
        {QStringLiteral("memo3.mdb"), jet::Format::Jet3, accessfixtures::longMemos()},
        {QStringLiteral("odd3.mdb"), jet::Format::Jet3, accessfixtures::oddBank()},
    };
    for (const accessfixtures::NamedFixture& f : extra) {
        const QString path = m_temp.filePath(f.fileName);
        QVERIFY2(jet::write(path, f.format, f.tables, &error), qPrintable(error));
        m_files.append({path, f.tables});
    }
}

QByteArray TestAccessFixtures::run(const QStringList& arguments)
{
    QProcess p;
    p.start(arguments.first(), arguments.mid(1));
    // Waits up to five minutes. QTest::qFail records the failure without leaving the calling test
    // function, so callers check QTest::currentTestFailed() after each run.
    if (!p.waitForFinished(300000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        QTest::qFail(qPrintable(arguments.join(QLatin1Char(' ')) + QStringLiteral(" failed: ") +
                                QString::fromUtf8(p.readAllStandardError())),
                     __FILE__, __LINE__);
        return {};
    }
    const QByteArray err = p.readAllStandardError();
    // Any stderr output fails the test even on exit code 0, yet stdout is still returned.
    if (!err.isEmpty())
        QTest::qFail(
            qPrintable(arguments.join(QLatin1Char(' ')) + QStringLiteral(" warned: ") + QString::fromUtf8(err)),
            __FILE__, __LINE__);
    return p.readAllStandardOutput();
}

void TestAccessFixtures::addFixtureRows()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QList<Table>>("tables");
    for (const auto& [path, tables] : std::as_const(m_files))
        QTest::newRow(qPrintable(QFileInfo(path).fileName())) << path << tables;
}

void TestAccessFixtures::readersGetEveryValueBack_data()
{
    addFixtureRows();
}

void TestAccessFixtures::readersGetEveryValueBack()
{
#ifndef TARVIN_MDB_READERS
    QSKIP("mdbtools' command-line readers (mdb-export and the rest) are not built for Windows");
#endif
    QFETCH(QString, file);
    QFETCH(QList<Table>, tables);

    QStringList names;
    for (const Table& t : tables)
        names.append(t.name);
    const QByteArray listed = run({QStringLiteral("mdb-tables"), QStringLiteral("-1"), file});
    QVERIFY(!QTest::currentTestFailed());
    // With -1 the names come one per line, and must match the given tables in the same order.
    QCOMPARE(QString::fromUtf8(listed).split(QLatin1Char('\n'), Qt::SkipEmptyParts), names);

    // The access backend quotes names in brackets and the mysql backend in backticks, so each
    // output is parsed with its own delimiters.
    const auto access = schemaColumns(QString::fromUtf8(run({QStringLiteral("mdb-schema"), file})), QStringLiteral("["),
                                      QStringLiteral("]"));
    const auto mysql =
        schemaColumns(QString::fromUtf8(run({QStringLiteral("mdb-schema"), QStringLiteral("--no-relations"), file,
                                             QStringLiteral("mysql")})),
                      QStringLiteral("`"), QStringLiteral("`"));
    QVERIFY(!QTest::currentTestFailed());

    for (const Table& t : tables) {
        QStringList expected;
        for (const Column& c : t.columns)
            expected.append(QStringLiteral("[%1] %2").arg(c.name, schemaType(c)));
        QCOMPARE(access.value(t.name), expected);
        // Only the mysql backend says which columns count by themselves.
        const QStringList mysqlColumns = mysql.value(t.name);
        // Only the count of columns is checked here, since the mysql lines use other type words;
        // auto_increment must appear exactly on the autonumber columns.
        QCOMPARE(mysqlColumns.size(), t.columns.size());
        for (int i = 0; i < t.columns.size(); ++i)
            QVERIFY2(mysqlColumns[i].contains(QLatin1String("auto_increment")) == t.columns[i].autoNumber,
                     qPrintable(mysqlColumns[i]));

        const QByteArray count = run({QStringLiteral("mdb-count"), file, t.name});
        QVERIFY(!QTest::currentTestFailed());
        QCOMPARE(count.trimmed().toInt(), t.rows.size());

        const QByteArray csv = run({QStringLiteral("mdb-export"), QStringLiteral("-D"), QString::fromLatin1(DateFormat),
                                    QStringLiteral("-T"), QString::fromLatin1(DateFormat), file, t.name});
        QVERIFY(!QTest::currentTestFailed());
        const QList<QList<Cell>> rows = parseCsv(QString::fromUtf8(csv));
        // One header line plus one line per row.
        QCOMPARE(rows.size(), t.rows.size() + 1);
        QStringList header;
        for (const Cell& c : rows.first())
            header.append(c.text);
        QStringList columnNames;
        for (const Column& c : t.columns)
            columnNames.append(c.name);
        QCOMPARE(header, columnNames);
        for (int r = 0; r < t.rows.size(); ++r) {
            QCOMPARE(rows[r + 1].size(), t.columns.size());
            for (int c = 0; c < t.columns.size(); ++c) {
                const Cell want = exported(t.columns[c], t.rows[r][c]);
                // Text and quoting are both compared, so a number exported in quotes or a text
                // left unquoted fails as well.
                QVERIFY2(rows[r + 1][c] == want,
                         qPrintable(QStringLiteral("%1 row %2 %3: got %4, want %5")
                                        .arg(t.name)
                                        .arg(r + 1)
                                        .arg(t.columns[c].name, show(rows[r + 1][c]).left(80), show(want).left(80))));
            }
        }
    }
}

void TestAccessFixtures::nullMaskKeepsEmptyTextApartFromNull_data()
{
    addFixtureRows();
}

// mdb-export prints an empty text and NULL alike, so ask libmdb for each
// field's null bit, which also holds the Yes/No values.
void TestAccessFixtures::nullMaskKeepsEmptyTextApartFromNull()
{
    QFETCH(QString, file);
    QFETCH(QList<Table>, tables);

    std::unique_ptr<MdbHandle, MdbHandleCloser> mdb(mdb_open(file.toLocal8Bit().constData(), MDB_NOFLAGS));
    QVERIFY(mdb);
    for (const Table& t : tables) {
        QByteArray name = t.name.toUtf8();
        std::unique_ptr<MdbTableDef, MdbTableFree> table(mdb_read_table_by_name(mdb.get(), name.data(), MDB_TABLE));
        QVERIFY(table);
        QVERIFY(mdb_read_columns(table.get()));
        QCOMPARE(static_cast<int>(table->num_cols), t.columns.size());
        // Rewinds to the first row before fetching.
        mdb_rewind_table(table.get());
        for (int r = 0; r < t.rows.size(); ++r) {
            QVERIFY(mdb_fetch_row(table.get()));
            int start = 0;
            size_t length = 0;
            // cur_row has already moved past the row just fetched, hence the -1, to find where
            // that row lies on the current page.
            mdb_find_row(mdb.get(), static_cast<int>(table->cur_row) - 1, &start, &length);
            MdbField fields[256];
            // The low 13 bits are the row's offset within the page; the bits above them are flags.
            // fields has room for 256 columns.
            const int count = mdb_crack_row(table.get(), start & 0x1FFF, length, fields);
            QCOMPARE(count, t.columns.size());
            for (int i = 0; i < count; ++i) {
                // Fields come back in the row's stored order; colnum finds the column definition
                // and col_num maps it back to the index in the test's column list.
                const auto* column = static_cast<MdbColumn*>(g_ptr_array_index(table->columns, fields[i].colnum));
                const int c = column->col_num;
                const QVariant& v = t.rows[r][c];
                // For YesNo the null bit holds the value, and is expected set exactly when the
                // value is false or missing; other types expect it only for an invalid QVariant.
                const bool expectNull = t.columns[c].type == Type::YesNo ? !v.toBool() : !v.isValid();
                QVERIFY2(bool(fields[i].is_null) == expectNull,
                         qPrintable(QStringLiteral("%1 row %2 %3").arg(t.name).arg(r + 1).arg(t.columns[c].name)));
            }
        }
        // The table must hold no rows beyond those given.
        QVERIFY(!mdb_fetch_row(table.get()));
    }
}

void TestAccessFixtures::picturesForRelativePaths()
{
    QSet<QString> expected;
    // The expected set is every relative picture path in the three banks: paths with a colon
    // (drive paths) are left out and backslashes become slashes, so 题库\语文\语文01.jpg is expected as
    // 题库/语文/语文01.jpg.
    for (const QList<Table>& bank :
         {accessfixtures::designBank(300), accessfixtures::oddBank(), accessfixtures::secondBank()}) {
        const Table* tiku = accessfixtures::findTable(bank, QStringLiteral("tiku"));
        int path = 0;
        while (tiku->columns[path].name != QLatin1String("lujing"))
            ++path;
        for (const QVariantList& row : tiku->rows) {
            const QString p = row[path].toString();
            if (!p.isEmpty() && !p.contains(QLatin1Char(':')))
                expected.insert(QString(p).replace(QLatin1Char('\\'), QLatin1Char('/')));
        }
    }
    QSet<QString> found;
    // Every .jpg under the fixtures directory, in any subdirectory, relative to it; equal sets
    // mean one picture per relative path and no others.
    QDirIterator it(m_fixtures, {QStringLiteral("*.jpg")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        found.insert(QDir(m_fixtures).relativeFilePath(it.next()));
    QCOMPARE(found, expected);
    // One picture is also opened to check that it is a readable 320×240 image.
    QCOMPARE(QImage(QDir(m_fixtures).filePath(QStringLiteral("题库/语文/语文01.jpg"))).size(), QSize(320, 240));
}

void TestAccessFixtures::sameTablesSameBytes()
{
    // Builds the same bank twice in each format; the bytes must match.
    for (jet::Format format : {jet::Format::Jet3, jet::Format::Jet4}) {
        const QByteArray first = jet::build(format, accessfixtures::oddBank());
        QVERIFY(!first.isEmpty());
        QCOMPARE(jet::build(format, accessfixtures::oddBank()), first);
    }
}

void TestAccessFixtures::refusesValuesThatDoNotFit_data()
{
    QTest::addColumn<jet::Format>("format");
    QTest::addColumn<Column>("column");
    QTest::addColumn<QVariantList>("row");
    QTest::addColumn<QString>("reason");

    const QVariant text = QStringLiteral("语文");
    // Each case gives one column, one row and a piece of text the error message must contain.
    QTest::newRow("text longer than its column")
        << jet::Format::Jet4 << Column{QStringLiteral("c"), Type::Text, 1} << QVariantList{text} << "longer than";
    QTest::newRow("text in a number column")
        << jet::Format::Jet4 << Column{QStringLiteral("c"), Type::Long} << QVariantList{text} << "not an integer";
    QTest::newRow("byte out of range") << jet::Format::Jet4 << Column{QStringLiteral("c"), Type::Byte}
                                       << QVariantList{256} << "out of range";
    // An empty row against one column must be refused with the counts in the message.
    QTest::newRow("too few values") << jet::Format::Jet4 << Column{QStringLiteral("c"), Type::Long} << QVariantList{}
                                    << "0 values for 1 columns";
    // Jet3 text is stored in code page 936, so a character outside it must be refused.
    QTest::newRow("character outside the code page") << jet::Format::Jet3 << Column{QStringLiteral("c"), Type::Text, 10}
                                                     << QVariantList{QStringLiteral("\U0001F600")} << "code page 936";
    QTest::newRow("autonumber text") << jet::Format::Jet4 << Column{QStringLiteral("c"), Type::Text, 10, true}
                                     << QVariantList{text} << "only Long";
}

void TestAccessFixtures::refusesValuesThatDoNotFit()
{
    QFETCH(jet::Format, format);
    QFETCH(Column, column);
    QFETCH(QVariantList, row);
    QFETCH(QString, reason);

    QString error;
    // A single table "t" with one column and one row; the build must return no bytes and put its
    // reason in error.
    QVERIFY(jet::build(format, {{QStringLiteral("t"), {column}, {row}}}, 936, &error).isEmpty());
    QVERIFY2(error.contains(reason), qPrintable(error));
}

QTEST_MAIN(TestAccessFixtures)
#include "tst_accessfixtures.moc"
