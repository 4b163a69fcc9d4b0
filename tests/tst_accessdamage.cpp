// Access files that must not pass for a bank, nor crash or stall the reader:
// damaged in the places libmdb does not check, or no regular file at all;
// and what the reader must keep that libmdb alone would lose (long memos
// whole, characters outside the Basic Multilingual Plane). The files are
// written by the Jet writer of tests/access and damaged here on purpose.
#include "AccessFixtures.h"
#include "TestSupport.h"

#include "bank/AccessImport.h"
#include "db/AccessReader.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <functional>
#include <optional>

namespace {

using accessdb::ReadStatus;
using jet::Format;

constexpr int kLujing = 4; // the columns of the fixtures' tiku
constexpr int kTihao = 2;

struct Built {
    Format format = Format::Jet4;
    QByteArray bytes;
    jet::Layout layout;

    const jet::Placement& table(const QString& name) const
    {
        for (const jet::Placement& t : layout.tables) {
            if (t.name == name)
                return t;
        }
        qFatal("no table %s", qPrintable(name));
    }
    int rowTableAt(quint32 pointer) const
    {
        return int(pointer >> 8) * layout.pageSize + (format == Format::Jet4 ? 0x0C : 0x08);
    }
    void put16(int at, int value)
    {
        bytes[at] = char(value & 0xFF);
        bytes[at + 1] = char((value >> 8) & 0xFF);
    }
    int get16(int at) const { return quint8(bytes[at]) | quint8(bytes[at + 1]) << 8; }
};

Built placed(Format format, const QList<jet::Table>& tables)
{
    Built b;
    b.format = format;
    QString error;
    b.bytes = jet::build(format, tables, 936, &error, &b.layout);
    if (b.bytes.isEmpty())
        qFatal("%s", qPrintable(error));
    return b;
}

QString chinese(int length)
{
    static const QString source = QStringLiteral("题库语文数学英语物理化学生物历史地理老师学生课堂黑板粉笔考试试卷");
    QString s;
    for (int i = 0; i < length; ++i)
        s.append(source[i % source.size()]);
    return s;
}

// designBank(20) whose first question's path is `path`.
QList<jet::Table> bankWithPath(const QString& path)
{
    QList<jet::Table> bank = accessfixtures::designBank(20);
    bank[1].rows[0][kLujing] = path;
    return bank;
}

// A path long enough for one long-value page, and one for a chain of them.
QString pagePath(Format format)
{
    return QStringLiteral("题库\\") + chinese(format == Format::Jet4 ? 150 : 300) + QStringLiteral(".jpg");
}
QString chainPath()
{
    // More than libmdb's 16 KB binding holds once in UTF-8.
    return QStringLiteral("题库\\") + chinese(6000) + QStringLiteral(".jpg");
}

// The row a pointer names is made `cut` bytes shorter, from its start.
void shortenRow(Built& b, quint32 pointer, int cut)
{
    const int entry = b.rowTableAt(pointer) + 2 + 2 * int(pointer & 0xFF);
    b.put16(entry, b.get16(entry) + cut);
}

using Damage = std::function<void(Built&)>;

ReadStatus readBytes(const QByteArray& bytes, accessdb::Bank* out = nullptr)
{
    accessdb::Bank bank;
    const ReadStatus status = accessdb::readBank(bytes, bank);
    if (out)
        *out = bank;
    return status;
}

bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// The catalog's usage map names a map page far past the end of the file:
// libmdb says "Oops! didn't get a full page" and reads no catalog at all.
void catalogMapPastTheEnd(Built& b)
{
    const quint32 map = b.table(QStringLiteral("MSysObjects")).usageMap;
    const int at = b.get16(b.rowTableAt(map) + 2 + 2 * int(map & 0xFF)) & 0x1FFF;
    const int row = int(map >> 8) * b.layout.pageSize + at;
    b.bytes[row] = 1;
    b.put16(row + 1, 0xFF00);
    b.put16(row + 3, 0x00FF);
}

} // namespace

class TestAccessDamage : public QObject {
    Q_OBJECT
private slots:
    void damagedFilesRefused_data();
    void damagedFilesRefused();
    void damagedMemoNotImported();
    void memosReadWhole_data();
    void memosReadWhole();
    void charactersOutsideTheBmpKept();
    void onlyRegularFilesOfSomeSizeRead_data();
    void onlyRegularFilesOfSomeSizeRead();
    void libraryDiagnosticsKeptFromTheUser();
};

void TestAccessDamage::damagedFilesRefused_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<QList<jet::Table>>("tables");
    QTest::addColumn<Damage>("damage");
    QTest::addColumn<int>("expected");

    const auto emptyUsageMap = [](const QString& table) {
        return Damage([table](Built& b) {
            // Its row in the page of maps begins where the one before it does.
            const quint32 map = b.table(table).usageMap;
            const int entry = b.rowTableAt(map) + 2 + 2 * int(map & 0xFF);
            b.put16(entry, b.get16(entry - 2));
        });
    };
    for (Format format : {Format::Jet4, Format::Jet3}) {
        const QByteArray name = format == Format::Jet4 ? "Jet 4: " : "Jet 3: ";
        const QList<jet::Table> bank = accessfixtures::designBank(20);
        const auto row = [&](const char* what, const QList<jet::Table>& tables, const Damage& damage,
                             ReadStatus expected = ReadStatus::Damaged) {
            QTest::newRow((name + what).constData()) << int(format) << tables << damage << int(expected);
        };
        // libmdb 1.0.0 dereferences NULL on these.
        row("tiku's usage map empty", bank, emptyUsageMap(QStringLiteral("tiku")));
        row("the catalog's usage map empty", bank, emptyUsageMap(QStringLiteral("MSysObjects")));
        // Reported as a database without a bank before.
        row("cut in the middle of the catalog's page", bank, [](Built& b) {
            const int page = int(b.table(QStringLiteral("MSysObjects")).rows.first() >> 8);
            b.bytes.truncate(page * b.layout.pageSize + b.layout.pageSize / 2);
        });
        // Memos cut or lost came out empty or cut before.
        row("the memo's page blank", bankWithPath(pagePath(format)), [](Built& b) {
            const int page = int(b.table(QStringLiteral("tiku")).longValues.first() >> 8);
            b.bytes.replace(page * b.layout.pageSize, b.layout.pageSize, QByteArray(b.layout.pageSize, '\0'));
        });
        row("the memo's row shorter than its length", bankWithPath(pagePath(format)),
            [](Built& b) { shortenRow(b, b.table(QStringLiteral("tiku")).longValues.first(), 7); });
        row("the memo's row missing from its page", bankWithPath(pagePath(format)), [](Built& b) {
            const quint32 memo = b.table(QStringLiteral("tiku")).longValues.first();
            b.put16(b.rowTableAt(memo), int(memo & 0xFF));
        });
        // The pieces are written last first: the first piece is the last written.
        row("the memo's chain broken after its first page", bankWithPath(chainPath()), [](Built& b) {
            const quint32 first = b.table(QStringLiteral("tiku")).longValues.last();
            const int at = b.get16(b.rowTableAt(first) + 2 + 2 * int(first & 0xFF)) & 0x1FFF;
            b.bytes.replace(int(first >> 8) * b.layout.pageSize + at, 4, QByteArray(4, '\0'));
        });
        // Its variable-column slot points past every row's: NULL in every row.
        row("tihao's column descriptor damaged", accessfixtures::secondBank(), [format](Built& b) {
            const int descriptor = b.table(QStringLiteral("tiku")).columnDescriptors[kTihao];
            b.bytes[descriptor + (format == Format::Jet4 ? 7 : 3)] = char(0x7F);
        });
        // What the checks above must let pass.
        const Damage none = [](Built&) {};
        row("undamaged", bankWithPath(chainPath()), none, ReadStatus::Ok);
        QList<jet::Table> noQuestions = bank;
        noQuestions[1].rows.clear();
        row("undamaged, without questions", noQuestions, none, ReadStatus::Ok);
    }
}

// Damage libmdb reads past, or crashes on, is told as damage.
void TestAccessDamage::damagedFilesRefused()
{
    QFETCH(int, format);
    QFETCH(QList<jet::Table>, tables);
    QFETCH(Damage, damage);
    QFETCH(int, expected);
    Built b = placed(Format(format), tables);
    damage(b);
    QCOMPARE(int(readBytes(b.bytes)), expected);
}

// The import and the conversion say so, and take nothing.
void TestAccessDamage::damagedMemoNotImported()
{
    Built b = placed(Format::Jet4, bankWithPath(chainPath()));
    shortenRow(b, b.table(QStringLiteral("tiku")).longValues.first(), 100);
    TestRun run;
    const QString path = run.runDir() + QStringLiteral("other.mdb");
    QVERIFY(writeBytes(path, b.bytes));
    const bank::AccessOutcome imported = bank::importAccessBank(run.dbPath(), path);
    QVERIFY(!imported.written);
    QCOMPARE(bank::importReport(imported), QStringLiteral("Access文件已损坏，无法完整读取！\n没有导入任何题目。"));
    QCOMPARE(run.value(QStringLiteral("select count(*) from tiku")), QStringLiteral("0"));

    QFile::remove(run.dbPath());
    QVERIFY(QFile::copy(path, run.dbPath()));
    const bank::AccessOutcome converted = bank::convertAccessBank(run.dbPath());
    QVERIFY(!converted.written);
    QCOMPARE(bank::conversionReport(converted),
             QStringLiteral("Access文件已损坏，无法完整读取！\n题库未转换，原文件未做任何更改。"));
}

void TestAccessDamage::memosReadWhole_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("path");
    for (Format format : {Format::Jet4, Format::Jet3}) {
        const QByteArray name = format == Format::Jet4 ? "Jet 4: " : "Jet 3: ";
        QTest::newRow((name + "empty").constData()) << int(format) << QString();
        QTest::newRow((name + "in the row").constData()) << int(format) << QStringLiteral("题库\\语文\\语文01.jpg");
        QTest::newRow((name + "on a page of its own").constData()) << int(format) << pagePath(format);
        QTest::newRow((name + "chained over pages").constData()) << int(format) << chainPath();
        // Compressed in Jet 4 up to 1024 characters.
        QTest::newRow((name + "ASCII on a page of its own").constData())
            << int(format) << QStringLiteral("D:\\") + QStringLiteral("k").repeated(300) + QStringLiteral(".jpg");
        QTest::newRow((name + "ASCII chained over pages").constData())
            << int(format) << QStringLiteral("D:\\") + QStringLiteral("k").repeated(5000) + QStringLiteral(".jpg");
    }
}

// Wherever a memo is kept, every character of it comes back: libmdb cuts
// what it converts at its binding size.
void TestAccessDamage::memosReadWhole()
{
    QFETCH(int, format);
    QFETCH(QString, path);
    accessdb::Bank bank;
    QCOMPARE(readBytes(placed(Format(format), bankWithPath(path)).bytes, &bank), ReadStatus::Ok);
    QCOMPARE(bank.questions.size(), 20);
    QCOMPARE(bank.questions[0].lujing.toString(), path);
    QCOMPARE(bank.questions[1].lujing.toString(), QStringLiteral("题库\\语文\\语文02.jpg"));
}

// A CJK Extension B character and an emoji, in texts and in memos kept in
// the row, on a page and over pages, compressed text beside them.
void TestAccessDamage::charactersOutsideTheBmpKept()
{
    const QString extB = QString::fromUcs4(U"\U00020BB7");
    const QString emoji = QString::fromUcs4(U"\U0001F600");
    QList<jet::Table> tables = accessfixtures::designBank(20);
    tables[0].rows[0][1] = extB + QStringLiteral("文");
    QList<QVariantList>& rows = tables[1].rows;
    rows[0][1] = extB + QStringLiteral("文");
    rows[0][kTihao] = extB + QStringLiteral("01");
    rows[0][kLujing] = QStringLiteral("题库\\") + extB + QStringLiteral("\\") + emoji + QStringLiteral("01.jpg");
    rows[1][kLujing] = QStringLiteral("题库\\") + chinese(140) + emoji + QStringLiteral(".jpg");
    rows[2][kLujing] = chainPath() + extB;
    rows[3][kLujing] = QStringLiteral("abc") + emoji;
    rows[4][kTihao] = QStringLiteral("abcdef");

    accessdb::Bank bank;
    QCOMPARE(readBytes(placed(Format::Jet4, tables).bytes, &bank), ReadStatus::Ok);
    QCOMPARE(bank.subjects[0].name.toString(), tables[0].rows[0][1].toString());
    for (int i = 0; i < 5; ++i) {
        QCOMPARE(bank.questions[i].kemu.toString(), rows[i][1].toString());
        QCOMPARE(bank.questions[i].tihao.toString(), rows[i][kTihao].toString());
        QCOMPARE(bank.questions[i].lujing.toString(), rows[i][kLujing].toString());
    }
}

void TestAccessDamage::onlyRegularFilesOfSomeSizeRead_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("expected");
    QTest::addColumn<QString>("reason"); // the import's report says
    const QString notAccess = QStringLiteral("该文件不是Access数据库！");
    for (const SpecialFile& special : specialFiles())
        QTest::newRow(special.row) << special.kind << int(ReadStatus::NotAccess) << notAccess;
    QTest::newRow("a folder") << "directory" << int(ReadStatus::Unreadable)
                              << QStringLiteral("无法读取Access文件，它可能正被其他程序使用，或没有读取权限！");
    QTest::newRow("a gigabyte, not Access") << "sparse" << int(ReadStatus::NotAccess) << notAccess;
    QTest::newRow("an Access header and a gigabyte")
        << "large access" << int(ReadStatus::TooLarge) << QStringLiteral("该Access文件过大（超过256 MB），无法读取！");
}

// Nothing but a regular file is opened; its header is checked before the
// rest is read, and then only up to the size a bank can have. None of these
// stalls the reader or takes the memory of its size.
void TestAccessDamage::onlyRegularFilesOfSomeSizeRead()
{
    QFETCH(QString, kind);
    QFETCH(int, expected);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    std::optional<HostilePicture> hostile;
    QString path = dir.filePath(QStringLiteral("big.mdb"));
    if (kind == QLatin1String("large access")) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write(placed(Format::Jet4, accessfixtures::designBank(20)).bytes.left(4096)) == 4096);
        QVERIFY(file.resize(qint64(1) << 30)); // a hole: no disk space taken
    } else {
        hostile.emplace(kind, dir.path());
        path = hostile->path();
    }
    const PeakMemory memory;
    accessdb::Bank bank;
    QByteArray bytes;
    QCOMPARE(int(accessdb::readBankFile(path, bank, bytes)), expected);
    TestRun run;
    QCOMPARE(bank::importReport(bank::importAccessBank(run.dbPath(), path)),
             reason + QStringLiteral("\n没有导入任何题目。"));
    QVERIFY(!hostile || !hostile->readerWasStuck());
    QVERIFY2(memory.riseMB() < 64, qPrintable(QString::number(memory.riseMB())));
}

// libmdb's English notes ("Oops! didn't get a full page") reach neither the
// standard output nor the standard error; what the program writes before
// and after does.
void TestAccessDamage::libraryDiagnosticsKeptFromTheUser()
{
    Built b = placed(Format::Jet4, accessfixtures::designBank(20));
    catalogMapPastTheEnd(b);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("damaged.mdb"));
    QVERIFY(writeBytes(path, b.bytes));

    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--read"), path});
    QVERIFY(child.waitForFinished(120000));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    // libmdb finds the catalog's pages by reading every page instead.
    QCOMPARE(child.exitCode(), int(readBytes(b.bytes)));
    // Windows' C runtime ends lines with CR LF on both streams.
    QCOMPARE(child.readAllStandardOutput().replace("\r\n", "\n"), QByteArray("before\nafter\n"));
    QCOMPARE(child.readAllStandardError().replace("\r\n", "\n"), QByteArray("before\nafter\n"));
}

int main(int argc, char* argv[])
{
    // Child mode: read one file between two lines of our own on each stream.
    if (argc == 3 && qstrcmp(argv[1], "--read") == 0) {
        std::printf("before\n");
        std::fprintf(stderr, "before\n");
        accessdb::Bank bank;
        QByteArray bytes;
        const ReadStatus status = accessdb::readBankFile(QString::fromLocal8Bit(argv[2]), bank, bytes);
        std::printf("after\n");
        std::fprintf(stderr, "after\n");
        return int(status);
    }
    QApplication app(argc, argv);
    TestAccessDamage test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_accessdamage.moc"
