// Banks kept in Access files: the start-up conversion, its failures and its
// crash guarantee, and adding another Access bank from the Edit page or the
// command line. The Access files are the generator's fixtures, each read back
// by mdb-schema and mdb-export (tests/access) before these tests run.
#include "AccessFixtures.h"
#include "TestSupport.h"

#include "bank/AccessImport.h"
#include "bank/BatchForm.h"
#include "bank/EditPage.h"
#include "base/AppState.h"
#include "db/AccessReader.h"
#include "db/Database.h"
#include "seams/Dialogs.h"
#include "shell/MainWindow.h"
#include "startup/Launch.h"

#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QtTest>

namespace {

const QString kQuestion = QStringLiteral("检测到Access格式的题库，是否转换为本程序的格式？原文件将保留为tiku.mdb.bak");
const QString kConnectFailed = QStringLiteral("数据库连接失败！");

// Joins the fixtures folder, fixed at build time by ACCESS_FIXTURES_DIR, with a file name. The
// macro is pasted next to a string literal, so it must itself expand to a string literal.
QString fixture(const QString& name)
{
    return QStringLiteral(ACCESS_FIXTURES_DIR "/") + name;
}

// Returns the whole file, or an empty array when it cannot be opened. A missing file therefore
// compares equal to an empty one, but never to a non-empty original such as a fixture's bytes.
QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// True only when the file was opened, truncated and every byte written. An empty array yields a
// zero-length file, which the empty-file import case relies on.
bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// A cell as the test's database reader gives it back: NULL as "<NULL>", a
// yes as 1, a time as the text this program stores.
QString storedText(const QVariant& v)
{
    // Invalid and null both become the "<NULL>" marker, so a NULL cell stays distinct from an
    // empty text.
    if (!v.isValid() || v.isNull())
        return QStringLiteral("<NULL>");
    // Booleans become "1" or "0", the same text the database reader gives back for a yes/no
    // column.
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    // Date-times carry seconds: the hand-made subjects' creation time becomes "2019-09-01
    // 08:00:00".
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // Everything else, numbers included, becomes its plain text form.
    return v.toString();
}

// The generator's rows of one table, in the given columns' order, as the
// converted database must hold them.
QList<QStringList> expectedRows(const QList<jet::Table>& bank, const QString& table, const QStringList& columns)
{
    // An unknown table gives an empty list, so a comparison with real rows fails instead of
    // dereferencing null.
    const jet::Table* t = accessfixtures::findTable(bank, table);
    if (!t)
        return {};
    // For each wanted column, this holds its index in the table, or -1 when the table has no such
    // column.
    QList<int> at;
    for (const QString& name : columns) {
        int found = -1;
        // Names match case-insensitively; if two columns differ only in case, the later one wins
        // because found keeps being overwritten.
        for (int i = 0; i < t->columns.size(); ++i) {
            if (t->columns[i].name.compare(name, Qt::CaseInsensitive) == 0)
                found = i;
        }
        at << found;
    }
    QList<QStringList> rows;
    // Rows keep the generator's order. A comparison against a query ordered by ID therefore holds
    // only if the fixture's rows are already in ID order.
    for (const QVariantList& row : t->rows) {
        QStringList cells;
        for (int i : at) {
            // A missing column, or a row shorter than the index, gives a null QVariant, which
            // prints as "<NULL>".
            const QVariant v = i < 0 ? QVariant() : row.value(i);
            // A Yes/No column is never NULL.
            const bool yesNo = i >= 0 && t->columns[i].type == jet::Type::YesNo;
            cells << (yesNo && v.isNull() ? QStringLiteral("0") : storedText(v));
        }
        rows << cells;
    }
    return rows;
}

// Collects the texts of every message the scripted dialogs recorded since the last clear, in the
// order shown. Titles and styles are dropped.
QStringList messageTexts()
{
    QStringList texts;
    for (const dialogs::ShownMessage& m : dialogs::shownMessages())
        texts << m.text;
    return texts;
}

// What the folder may hold after a conversion stopped at any moment: the
// Access file in place, or the converted bank with the backup beside it.
bool eitherAccessOrConverted(const QString& dbPath, const QByteArray& original, int questions)
{
    const QByteArray now = bytesOf(dbPath);
    // Unchanged bytes mean the conversion never replaced the Access file.
    if (now == original)
        return true;
    // Otherwise the file must carry the SQLite header, and the backup must hold the Access bytes
    // exactly. A converted bank without an exact backup is not an accepted state.
    if (!now.startsWith("SQLite format 3") || bytesOf(dbPath + QStringLiteral(".bak")) != original)
        return false;
    // Opens the replaced file through the program's own connection type, so the question count is
    // read the way the program would read it.
    db::DbConnection connection;
    db::DbRecordset rs;
    rs.bind(&connection);
    int count = -1;
    // All three steps must succeed and the count must match, for example 300 for bank4.mdb or
    // 10000 for big4.mdb.
    return connection.connectAccess(dbPath) &&
           rs.open(QStringLiteral("select count(*) as n from tiku"), db::DbRecordset::Query) &&
           rs.readInt(QStringLiteral("n"), count) && count == questions;
}

// Fails on any file in the bank's folder whose name starts with "tiku.mdb.conv" or ends with
// ".part", the names a conversion's work files take.
bool noLeftovers(const QString& dbPath)
{
    const QDir dir = QFileInfo(dbPath).dir();
    for (const QString& name : dir.entryList(QDir::Files)) {
        if (name.startsWith(QStringLiteral("tiku.mdb.conv")) || name.endsWith(QStringLiteral(".part")))
            return false;
    }
    return true;
}

// A subject name the bank cannot hold: eleven characters.
const QString kLongSubject = QStringLiteral("信息技术与通信工程学科");

// A bank typed by hand into tables without an autonumber: IDs repeated and
// missing in every table, a subject whose name is too long and a question
// of that subject. Question IDs 1, 1, 2: the engine would give the second 1
// the ID 2, which the next row keeps.
QList<jet::Table> handMadeBank()
{
    using jet::Type;
    // One creation time for all subject rows, so only the ID and the name tell them apart.
    const QDateTime made(QDate(2019, 9, 1), QTime(8, 0));
    const QVariant null;
    // Subject IDs are 1, 1, 2 and 3. Kept are 语文 with 1 and 英语 with 2. The long-named ID 3 is
    // refused. The repeated 数学 is renumbered after the largest kept ID, 2, to 3, which the test
    // later expects.
    jet::Table kemu{QStringLiteral("kemu"),
                    {{QStringLiteral("ID"), Type::Long},
                     {QStringLiteral("name"), Type::Text, 50},
                     {QStringLiteral("createtime"), Type::DateTime}},
                    {{1, QStringLiteral("语文"), made},
                     {1, QStringLiteral("数学"), made},
                     {2, QStringLiteral("英语"), made},
                     {3, kLongSubject, made}}};
    // The question table has no autonumber column. Text widths are 50 for kemu and tihao, 10 for
    // tihaoid and 255 for the path and time.
    jet::Table tiku{QStringLiteral("tiku"),
                    {{QStringLiteral("ID"), Type::Long},
                     {QStringLiteral("kemu"), Type::Text, 50},
                     {QStringLiteral("tihao"), Type::Text, 50},
                     {QStringLiteral("tihaoid"), Type::Text, 10},
                     {QStringLiteral("lujing"), Type::Text, 255},
                     {QStringLiteral("keyong"), Type::YesNo},
                     {QStringLiteral("usetime"), Type::Text, 255}},
                    {}};
    // Appends one question row. tihaoid is the label's last two characters ("01" for 语文01), the
    // path is 题库\subject\label.jpg with backslashes, keyong is false and usetime is null.
    const auto question = [&](const QVariant& id, const QString& subject, const QString& label) {
        tiku.rows.append({id, subject, label, label.right(2),
                          QStringLiteral("题库\\") + subject + QStringLiteral("\\") + label + QStringLiteral(".jpg"),
                          false, null});
    };
    // IDs in file order are 1, 1, 2, null, 5 and 5. The first of each is kept and 信息01 is refused
    // for its subject, leaving 5 as the largest kept ID. 语文02 then becomes 6 and 数学01 becomes 7,
    // in file order.
    question(1, QStringLiteral("语文"), QStringLiteral("语文01"));
    question(1, QStringLiteral("语文"), QStringLiteral("语文02"));
    question(2, QStringLiteral("英语"), QStringLiteral("英语01"));
    question(null, QStringLiteral("数学"), QStringLiteral("数学01"));
    question(5, QStringLiteral("数学"), QStringLiteral("数学02"));
    question(5, kLongSubject, QStringLiteral("信息01"));
    // A renumbered row keeps its used mark and time.
    tiku.rows[1][5] = true;
    tiku.rows[1][6] = QStringLiteral("2019年9月2日 08:30");
    // Two settings rows, both with ID 1. Only the first, with first.jpg and chongfu set, is
    // expected in the converted bank.
    jet::Table config{QStringLiteral("config"),
                      {{QStringLiteral("ID"), Type::Long},
                       {QStringLiteral("useimage"), Type::YesNo},
                       {QStringLiteral("imageaddr"), Type::Text, 255},
                       {QStringLiteral("chongfu"), Type::YesNo},
                       {QStringLiteral("jishi"), Type::YesNo},
                       {QStringLiteral("chuangkou"), Type::YesNo}},
                      {{1, false, QStringLiteral("first.jpg"), true, false, false},
                       {1, true, QStringLiteral("second.jpg"), false, true, true}}};
    return {kemu, tiku, config};
}

// Child mode: convert, and stop dead where the parent says.
bank::ConversionStep g_dieAt;
// Installed as the conversion hook in child mode. At the chosen step, std::_Exit ends the process
// at once with code 9, running no destructors, exit handlers or stream flushes. The files are thus
// left exactly as that step made them, and the parent checks for that code.
void dieHere(bank::ConversionStep step)
{
    if (step == g_dieAt)
        std::_Exit(9);
}
} // namespace

// Each private slot is a Qt Test function. Each slot ending in _data supplies the rows its
// namesake runs once for.
class TestAccessImport : public QObject {
    Q_OBJECT
private slots:
    // Runs before every test function and data row. Dialogs are made scripted, so messages are
    // recorded rather than shown, and the record is cleared so messageTexts sees only the current
    // case.
    void init();
    void convertsAtStartUp_data();
    void convertsAtStartUp();
    void notAskedAgainAfterConversion();
    void answeredNoLeavesTheFile();
    void unusableFileLeftUntouched_data();
    void unusableFileLeftUntouched();
    void folderThatCannotBeWritten();
    void earlierBackupKept();
    void killedMidConversion_data();
    void killedMidConversion();
    void handMadeBankWithRepeatedIds_data();
    void handMadeBankWithRepeatedIds();
    void importsASecondBank();
    void importRefusesUnusableFiles_data();
    void importRefusesUnusableFiles();
    void importFromTheCommandLine_data();
    void importFromTheCommandLine();
};

void TestAccessImport::init()
{
    dialogs::setScripted(true);
    dialogs::clearShownMessages();
}

// Columns: the fixture file, its question count and the exact report text. A count of -1 with an
// empty report means both are derived from the fixture's own tables.
void TestAccessImport::convertsAtStartUp_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("questions");
    QTest::addColumn<QString>("report");
    QTest::newRow("Jet 4") << "bank4.mdb" << 300
                           << QStringLiteral(
                                  "转换执行情况：真\n已转换科目 9 个、题目 300 题\n原文件已保留为tiku.mdb.bak");
    QTest::newRow("Jet 3") << "bank3.mdb" << 120
                           << QStringLiteral(
                                  "转换执行情况：真\n已转换科目 9 个、题目 120 题\n原文件已保留为tiku.mdb.bak");
    QTest::newRow("other order, extra columns, NULLs, config without a row") << "odd4.mdb" << -1 << QString();
}

// Every column of every row, the Chinese texts, the used marks and times and
// the settings come over; the Access file is kept byte for byte.
void TestAccessImport::convertsAtStartUp()
{
    QFETCH(QString, file);
    QFETCH(int, questions);
    QFETCH(QString, report);
    QList<jet::Table> bank;
    // Finds the generator's tables for the row's file. If two entries shared a name, the last
    // would win.
    for (const accessfixtures::NamedFixture& f : accessfixtures::namedFixtures()) {
        if (f.fileName == file)
            bank = f.tables;
    }
    // A file missing from the named fixtures fails here rather than on a null table pointer below.
    QVERIFY(!bank.isEmpty());
    const jet::Table* tiku = accessfixtures::findTable(bank, QStringLiteral("tiku"));
    const jet::Table* kemu = accessfixtures::findTable(bank, QStringLiteral("kemu"));
    // For the odd fixture, the report is built from its own counts: with k subject rows and q
    // question rows, it names k subjects and q questions.
    if (questions < 0) {
        questions = int(tiku->rows.size());
        report = QStringLiteral("转换执行情况：真\n已转换科目 %1 个、题目 %2 题\n原文件已保留为tiku.mdb.bak")
                     .arg(kemu->rows.size())
                     .arg(questions);
    }

    // QFile::copy does not overwrite, so the copy succeeding shows the bank path was still free.
    TestRun run(false);
    QVERIFY(QFile::copy(fixture(file), run.dbPath()));
    // Bytes read before start-up, to be compared with the backup the conversion leaves.
    const QByteArray original = bytesOf(run.dbPath());
    // A single scripted Yes answers the conversion question.
    dialogs::setNextAnswers({dialogs::AnswerYes});
    auto window = run.makeWindow();

    const QList<dialogs::ShownMessage> shown = dialogs::shownMessages();
    // Exactly two messages, the question and then the report; any extra warning makes this fail.
    QCOMPARE(messageTexts(), QStringList({kQuestion, report}));
    QCOMPARE(shown[0].title, QStringLiteral("提醒"));
    QCOMPARE(shown[0].style, int(dialogs::StyleYesNo));
    // The backup must equal the Access file byte for byte.
    QCOMPARE(bytesOf(run.dbPath() + QStringLiteral(".bak")), original);
    QVERIFY(noLeftovers(run.dbPath()));

    const QStringList questionColumns{QStringLiteral("ID"),      QStringLiteral("kemu"),   QStringLiteral("tihao"),
                                      QStringLiteral("tihaoid"), QStringLiteral("lujing"), QStringLiteral("keyong"),
                                      QStringLiteral("usetime")};
    // Both tables are compared cell by cell with what the generator wrote, in ID order.
    QCOMPARE(run.rows(QStringLiteral("select ID, kemu, tihao, tihaoid, lujing, keyong, usetime from tiku order by ID")),
             expectedRows(bank, QStringLiteral("tiku"), questionColumns));
    QCOMPARE(run.rows(QStringLiteral("select ID, name, createtime from kemu order by ID")),
             expectedRows(bank, QStringLiteral("kemu"),
                          {QStringLiteral("ID"), QStringLiteral("name"), QStringLiteral("createtime")}));
    // One sample row spelled out, so a mistake in the expectation's own
    // reading cannot hide one in the conversion.
    if (file == QLatin1String("bank4.mdb")) {
        // The usetime cell is taken from the database itself, since its text form is not spelled
        // out here; the next check only requires that it contains 年.
        QCOMPARE(
            run.rows(QStringLiteral("select kemu, tihao, tihaoid, lujing, keyong, usetime from tiku where ID = 3")),
            QList<QStringList>({{QStringLiteral("语文"), QStringLiteral("语文03"), QStringLiteral("03"),
                                 QStringLiteral("题库\\语文\\语文03.jpg"), QStringLiteral("1"),
                                 run.value(QStringLiteral("select usetime from tiku where ID = 3"))}}));
        QVERIFY(run.value(QStringLiteral("select usetime from tiku where ID = 3")).contains(QStringLiteral("年")));
        // SQLite's hex() gives the stored bytes in upper-case hex. Matching the UTF-8 of 语文03
        // shows the text was stored as UTF-8.
        QCOMPARE(run.value(QStringLiteral("select hex(tihao) from tiku where ID = 3")),
                 QString::fromLatin1(QStringLiteral("语文03").toUtf8().toHex().toUpper()));
    }

    const jet::Table* config = accessfixtures::findTable(bank, QStringLiteral("config"));
    const QList<QStringList> settings =
        run.rows(QStringLiteral("select useimage, imageaddr, chongfu, jishi, chuangkou from config"));
    // For every data row with a settings row, these checks require it to hold these values. The
    // appState() checks also show the settings were loaded into the running program, not only
    // copied.
    if (config && !config->rows.isEmpty()) {
        QCOMPARE(settings,
                 expectedRows(bank, QStringLiteral("config"),
                              {QStringLiteral("useimage"), QStringLiteral("imageaddr"), QStringLiteral("chongfu"),
                               QStringLiteral("jishi"), QStringLiteral("chuangkou")}));
        QCOMPARE(appState().config.imageaddr, QStringLiteral("背景\\教室.jpg"));
        QCOMPARE(appState().config.chongfu, true);
        QCOMPARE(appState().config.jishi, false);
    } else {
        // No row to take: the blank database's settings.
        QCOMPARE(settings, QList<QStringList>({{QStringLiteral("1"), QStringLiteral("main.jpg"), QStringLiteral("0"),
                                                QStringLiteral("1"), QStringLiteral("1")}}));
    }

    // The converted bank works as any other: new rows follow the kept ids.
    QVERIFY(run.exec(QStringLiteral("insert into tiku (tihao) values ('新题01')")));
    // The new row's ID is above every converted ID, so numbering continues after the kept IDs.
    QVERIFY(run.value(QStringLiteral("select max(ID) from tiku")).toInt() >
            run.value(QStringLiteral("select max(ID) from tiku where tihao <> '新题01'")).toInt());
}

void TestAccessImport::notAskedAgainAfterConversion()
{
    // Converts at the first start-up, destroys that window with reset(), then starts again.
    TestRun run(false);
    QVERIFY(QFile::copy(fixture(QStringLiteral("bank4.mdb")), run.dbPath()));
    dialogs::setNextAnswers({dialogs::AnswerYes});
    run.makeWindow().reset();
    // Two messages: the question and the report.
    QCOMPARE(dialogs::shownMessages().size(), 2);
    dialogs::clearShownMessages();
    auto again = run.makeWindow();
    // The second start-up shows nothing, so the converted file is no longer taken for an Access
    // bank.
    QCOMPARE(messageTexts(), QStringList());
    QCOMPARE(run.value(QStringLiteral("select count(*) from tiku")), QStringLiteral("300"));
}

void TestAccessImport::answeredNoLeavesTheFile()
{
    TestRun run(false);
    QVERIFY(QFile::copy(fixture(QStringLiteral("bank4.mdb")), run.dbPath()));
    const QByteArray original = bytesOf(run.dbPath());
    // Answering No leaves start-up to go on as with an unusable database.
    dialogs::setNextAnswers({dialogs::AnswerNo});
    auto window = run.makeWindow();
    QCOMPARE(messageTexts(), QStringList({kQuestion, kConnectFailed}));
    QCOMPARE(bytesOf(run.dbPath()), original);
    QVERIFY(!QFile::exists(run.dbPath() + QStringLiteral(".bak")));
    // The folder holds only the untouched bank: no backup and no work files.
    QCOMPARE(QDir(run.runDir()).entryList(QDir::Files), QStringList({QStringLiteral("tiku.mdb")}));
}

void TestAccessImport::unusableFileLeftUntouched_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("failure");
    const QByteArray bank = bytesOf(fixture(QStringLiteral("bank4.mdb")));
    // More than eight 4096-byte pages ensures the cuts below are distinct and each leaves some
    // pages. For a 40-page file, the page-boundary cut keeps 38 pages, 155648 bytes.
    QVERIFY(bank.size() > 8 * 4096);
    const QString damaged = QStringLiteral("Access文件已损坏，无法完整读取！\n题库未转换，原文件未做任何更改。");
    QTest::newRow("not a bank") << bytesOf(fixture(QStringLiteral("notbank4.mdb")))
                                << QStringLiteral("该Access文件中没有题库（缺少kemu或tiku表）！\n"
                                                  "题库未转换，原文件未做任何更改。");
    // Keeps a little more than half the file.
    QTest::newRow("cut at half a page") << bank.left(bank.size() / 2 + 1000) << damaged;
    // Drops the trailing part page and two whole pages, ending on a 4096-byte boundary.
    QTest::newRow("cut at a page boundary") << bank.left((bank.size() / 4096 - 2) * 4096) << damaged;
    // Only the first 4096 bytes remain.
    QTest::newRow("header page only") << bank.left(4096) << damaged;
    // 100 bytes, shorter than one page.
    QTest::newRow("header cut short") << bank.left(100) << damaged;
}

// The user said yes, but the file cannot be converted: the reason, then the
// start-up goes on as for any unusable database. Nothing is written.
void TestAccessImport::unusableFileLeftUntouched()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, failure);
    TestRun run(false);
    QVERIFY(writeBytes(run.dbPath(), bytes));
    dialogs::setNextAnswers({dialogs::AnswerYes});
    auto window = run.makeWindow();
    // Three messages in order: the question, the reason and the connection failure. The reason, at
    // index 1, must be shown as a warning.
    QCOMPARE(messageTexts(), QStringList({kQuestion, failure, kConnectFailed}));
    QCOMPARE(dialogs::shownMessages().at(1).style, int(dialogs::StyleWarning));
    // The bytes are unchanged, and the listing shows nothing was written beside them.
    QCOMPARE(bytesOf(run.dbPath()), bytes);
    QCOMPARE(QDir(run.runDir()).entryList(QDir::Files), QStringList({QStringLiteral("tiku.mdb")}));
}

void TestAccessImport::folderThatCannotBeWritten()
{
    TestRun run(false);
    QVERIFY(QFile::copy(fixture(QStringLiteral("bank4.mdb")), run.dbPath()));
    const QByteArray original = bytesOf(run.dbPath());
    // Root writes into a read-only folder, but not into an immutable one.
    const bool immutable = !folderPermissionsHold();
    // If neither way can be applied, the case is skipped rather than run against a writable
    // folder.
    if (immutable ? !setImmutable(run.runDir(), true)
                  : !QFile::setPermissions(run.runDir(), QFile::ReadOwner | QFile::ExeOwner))
        QSKIP("this file system cannot make a folder unwritable (nor can Wine, which ignores folder access rules)");
    dialogs::setNextAnswers({dialogs::AnswerYes});
    auto window = run.makeWindow();
    // Write access is restored before any comparison. A failing QCOMPARE returns at once and would
    // otherwise leave the folder locked for the TestRun's cleanup.
    if (immutable)
        setImmutable(run.runDir(), false);
    else
        QFile::setPermissions(run.runDir(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QCOMPARE(messageTexts(),
             QStringList({kQuestion, QStringLiteral("无法在数据文件夹中写入新题库！\n题库未转换，原文件未做任何更改。"),
                          kConnectFailed}));
    QCOMPARE(bytesOf(run.dbPath()), original);
}

// A second Access bank converted in the same folder does not overwrite the
// backup of the first.
void TestAccessImport::earlierBackupKept()
{
    TestRun run(false);
    const QByteArray first = bytesOf(fixture(QStringLiteral("bank3.mdb")));
    // The bank3 bytes stand in the backup's place, as if an earlier conversion had made it.
    QVERIFY(writeBytes(run.dbPath() + QStringLiteral(".bak"), first));
    QVERIFY(QFile::copy(fixture(QStringLiteral("bank4.mdb")), run.dbPath()));
    const QByteArray second = bytesOf(run.dbPath());
    // Converts directly, with no window and no question.
    const bank::AccessOutcome outcome = bank::convertAccessBank(run.dbPath());
    QVERIFY(outcome.written);
    // The new backup takes the plain .bak name and the earlier one is found under .bak.1; neither
    // is lost.
    QCOMPARE(bytesOf(run.dbPath() + QStringLiteral(".bak")), second);
    QCOMPARE(bytesOf(run.dbPath() + QStringLiteral(".bak.1")), first);
}

void TestAccessImport::killedMidConversion_data()
{
    QTest::addColumn<int>("step"); // -1: a real kill at whatever moment it lands
    // Steps in the order a conversion passes them. For each, the child dies right after the hook
    // reports that step.
    QTest::newRow("blank written") << int(bank::ConversionStep::TemplateWritten);
    QTest::newRow("in the transaction") << int(bank::ConversionStep::RowsWritten);
    QTest::newRow("committed") << int(bank::ConversionStep::Committed);
    QTest::newRow("backup written") << int(bank::ConversionStep::BackupWritten);
    QTest::newRow("replaced") << int(bank::ConversionStep::Replaced);
    QTest::newRow("killed") << -1;
}

// A conversion killed at any moment leaves the Access file in place or the
// converted bank with its backup; the next start finishes the job.
void TestAccessImport::killedMidConversion()
{
    QFETCH(int, step);
    TestRun run(false);
    // The real kill uses the 10000-question file, so the conversion runs long enough to be caught
    // midway.
    const QString source = fixture(step < 0 ? QStringLiteral("big4.mdb") : QStringLiteral("bank4.mdb"));
    const int questions = step < 0 ? 10000 : 300;
    QVERIFY(QFile::copy(source, run.dbPath()));
    const QByteArray original = bytesOf(run.dbPath());

    QProcess child;
    // Runs this test binary in its convert-and-die child mode, handled in main.
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--convert-and-die"), QString::number(step), run.dbPath()});
    QVERIFY(child.waitForStarted());
    if (step < 0) {
        // Killed once the conversion is under way, or at its end if it was quick.
        QDeadlineTimer deadline(20000);
        while (!QFile::exists(run.dbPath() + QStringLiteral(".conv")) && child.state() == QProcess::Running &&
               !deadline.hasExpired())
            QThread::usleep(200);
        child.kill();
    }
    // Up to a minute for the child to end.
    QVERIFY(child.waitForFinished(60000));
    // Only a hooked step is sure to end through std::_Exit with code 9; a killed child gives no
    // exit code to check.
    if (step >= 0)
        QCOMPARE(child.exitCode(), 9);
    // Whatever moment the child died at, the folder must hold one of the two accepted states.
    QVERIFY(eitherAccessOrConverted(run.dbPath(), original, questions));

    // Yes is queued in case the start-up still finds the Access file and asks.
    dialogs::setNextAnswers({dialogs::AnswerYes});
    auto window = run.makeWindow();
    // After this start-up, the bank holds every question and the backup holds the Access bytes,
    // whichever state it began from.
    QCOMPARE(run.value(QStringLiteral("select count(*) from tiku")), QString::number(questions));
    QCOMPARE(bytesOf(run.dbPath() + QStringLiteral(".bak")), original);
    QVERIFY(noLeftovers(run.dbPath()));
    // Recovery must not end in the connection failure.
    QVERIFY(!messageTexts().contains(kConnectFailed));
}

void TestAccessImport::handMadeBankWithRepeatedIds_data()
{
    // The format is carried as an int and cast back to jet::Format in the test.
    QTest::addColumn<int>("format");
    QTest::newRow("Jet 4") << int(jet::Format::Jet4);
    QTest::newRow("Jet 3") << int(jet::Format::Jet3);
}

// Every row of a hand-made bank comes over: a repeated or missing ID is
// renumbered after the largest kept one, and the settings are the first
// config row. The subject whose name is too long is listed by name, in both
// reports, beside the question filed under it.
void TestAccessImport::handMadeBankWithRepeatedIds()
{
    QFETCH(int, format);
    TestRun run(false);
    QString error;
    // On failure, the writer's error text is shown beside the check.
    QVERIFY2(jet::write(run.dbPath(), jet::Format(format), handMadeBank(), &error), qPrintable(error));
    // The long-named subject and its one question, the only rows refused; the same list ends every
    // report below.
    const QString refusedList = QStringLiteral("科目 信息技术与通信工程学科，题目 信息01");
    dialogs::setNextAnswers({dialogs::AnswerYes});
    run.makeWindow().reset();
    // One question and one report. The counts are 3 subjects and 5 questions, and the refused rows
    // are named.
    QCOMPARE(messageTexts(),
             QStringList({kQuestion, QStringLiteral("转换执行情况：假\n已转换科目 3 个、题目 5 题；未能转换：") +
                                         refusedList + QStringLiteral("\n原文件已保留为tiku.mdb.bak")}));
    // IDs 1 and 2 kept as written; 数学 renumbered to 3.
    QCOMPARE(run.rows(QStringLiteral("select ID, name from kemu order by ID")),
             QList<QStringList>({{QStringLiteral("1"), QStringLiteral("语文")},
                                 {QStringLiteral("2"), QStringLiteral("英语")},
                                 {QStringLiteral("3"), QStringLiteral("数学")}}));
    const QString never = QStringLiteral("<NULL>");
    // Kept IDs 1, 2 and 5 come first, then the renumbered rows, 6 and 7, in file order. Row 6
    // keeps its keyong of 1 and its usetime text.
    QCOMPARE(run.rows(QStringLiteral("select ID, tihao, keyong, usetime from tiku order by ID")),
             QList<QStringList>({{QStringLiteral("1"), QStringLiteral("语文01"), QStringLiteral("0"), never},
                                 {QStringLiteral("2"), QStringLiteral("英语01"), QStringLiteral("0"), never},
                                 {QStringLiteral("5"), QStringLiteral("数学02"), QStringLiteral("0"), never},
                                 {QStringLiteral("6"), QStringLiteral("语文02"), QStringLiteral("1"),
                                  QStringLiteral("2019年9月2日 08:30")},
                                 {QStringLiteral("7"), QStringLiteral("数学01"), QStringLiteral("0"), never}}));
    // The first settings row only, with its ID 1.
    QCOMPARE(run.rows(QStringLiteral("select ID, imageaddr, chongfu from config")),
             QList<QStringList>({{QStringLiteral("1"), QStringLiteral("first.jpg"), QStringLiteral("1")}}));

    // Added to the converted bank, the same file finds all of it there.
    const QString access = run.dbPath() + QStringLiteral(".bak");
    // Importing the backup, which is the hand-made Access file, into the bank converted from it.
    const bank::AccessOutcome again = bank::importAccessBank(run.dbPath(), access);
    QVERIFY(!bank::addedAnything(again));
    // Nothing new: 3 same-named subjects and 5 same questions are counted as present, and the
    // refused rows are still listed.
    QCOMPARE(
        bank::importReport(again),
        QStringLiteral("导入执行情况：假\n已添加科目 0 个、题目 0 题（同名科目 3 个、相同题目 5 题已有，未重复添加）"
                       "；未能添加：") +
            refusedList);
    // Still 5 questions, so nothing was added twice.
    QCOMPARE(run.value(QStringLiteral("select count(*) from tiku")), QStringLiteral("5"));

    // Added to another bank, every row comes over, in the file's order.
    TestRun other;
    // This bank already has a 语文01 with another path and no subjects. The report and rows below
    // show 语文01 is still added.
    QVERIFY(other.exec(QStringLiteral("insert into tiku (kemu, tihao, lujing) values ('语文', '语文01', 'a.jpg')")));
    const bank::AccessOutcome added = bank::importAccessBank(other.dbPath(), access);
    QVERIFY(bank::addedAnything(added));
    QCOMPARE(bank::importReport(added),
             QStringLiteral("导入执行情况：假\n已添加科目 3 个、题目 5 题；未能添加：") + refusedList);
    // New rows follow ID 1 in the Access file's row order, not the converted bank's ID order: 语文02
    // and 数学01 keep their file positions.
    QCOMPARE(other.rows(QStringLiteral("select tihao from tiku where ID > 1 order by ID")),
             QList<QStringList>({{QStringLiteral("语文01")},
                                 {QStringLiteral("语文02")},
                                 {QStringLiteral("英语01")},
                                 {QStringLiteral("数学01")},
                                 {QStringLiteral("数学02")}}));
}

// 导入Access题库 adds the other bank's subjects (not those the bank already
// has) and questions, refuses the rows the bank cannot hold, keeps the
// settings, and shows the new subjects at once.
void TestAccessImport::importsASecondBank()
{
    TestRun run;
    // The bank already has the subject 数学, one of its questions, and changed settings; the import
    // must leave the settings alone.
    QVERIFY(run.exec(QStringLiteral("insert into kemu (name) values ('数学')")));
    QVERIFY(run.exec(QStringLiteral("insert into tiku (kemu, tihao, tihaoid, lujing) values "
                                    "('数学', '数学01', '01', 'a.jpg')")));
    QVERIFY(run.exec(QStringLiteral("update config set chongfu = 1, imageaddr = 'x.jpg'")));
    auto window = run.makeWindow();
    // Opens the batch form, whose subject list is checked after the import.
    window->editPage()->enterBatch();
    const QList<jet::Table> second = accessfixtures::secondBank();
    const jet::Table* tiku = accessfixtures::findTable(second, QStringLiteral("tiku"));
    const QList<QStringList> expected =
        expectedRows(second, QStringLiteral("tiku"),
                     {QStringLiteral("kemu"), QStringLiteral("tihao"), QStringLiteral("tihaoid"),
                      QStringLiteral("lujing"), QStringLiteral("keyong"), QStringLiteral("usetime")});
    QList<QStringList> kept;
    QStringList refused;
    // Splits the fixture's questions as the import is expected to. A tihao that is NULL, empty or
    // longer than 10 characters is refused and listed by tihao, or by a placeholder when there is
    // none.
    for (const QStringList& row : expected) {
        if (row[1] != QLatin1String("<NULL>") && !row[1].isEmpty() && row[1].size() <= 10)
            kept << row;
        else
            refused << (row[1] == QLatin1String("<NULL>") || row[1].isEmpty() ? QStringLiteral("（无题号）") : row[1]);
    }
    // The second bank holds exactly two such rows.
    QCOMPARE(refused.size(), 2);

    dialogs::clearShownMessages();
    // The scripted file dialog will return the second bank.
    dialogs::setNextFiles({fixture(QStringLiteral("second4.mdb"))});
    // Found by object name, so a relabelled button still fails on the text check.
    QPushButton* button = child<QPushButton>(window.get(), "超级按钮_导入Access题库");
    QVERIFY(button);
    QCOMPARE(button->text(), QStringLiteral("导入Access题库"));
    button->click();

    // A single message: 2 subjects added, 1 same-named subject already present, and the refused
    // names joined with 、.
    QCOMPARE(
        messageTexts(),
        QStringList({QStringLiteral("导入执行情况：假\n已添加科目 2 个、题目 %1 题（同名科目 1 个已有，未重复添加）"
                                    "；未能添加：%2")
                         .arg(kept.size())
                         .arg(refused.join(QStringLiteral("、")))}));
    // Every fixture question is either kept or one of the two refused.
    QCOMPARE(tiku->rows.size(), kept.size() + 2);
    // The existing subject first, then the two new ones in import order.
    QCOMPARE(run.rows(QStringLiteral("select name from kemu order by ID")),
             QList<QStringList>({{QStringLiteral("数学")}, {QStringLiteral("音乐")}, {QStringLiteral("美术")}}));
    // The kept rows follow ID 1 in the order the fixture lists them.
    QCOMPARE(run.rows(QStringLiteral("select kemu, tihao, tihaoid, lujing, keyong, usetime from tiku where ID > 1 "
                                     "order by ID")),
             kept);
    QCOMPARE(run.rows(QStringLiteral("select chongfu, imageaddr from config")),
             QList<QStringList>({{QStringLiteral("1"), QStringLiteral("x.jpg")}}));
    // The batch form's subject list shows the new subject without reopening the page.
    QVERIFY(window->editPage()->batchSubjectCombo()->findText(QStringLiteral("音乐")) >= 0);

    // Cancelled: nothing happens.
    dialogs::clearShownMessages();
    // An empty file list stands for a cancelled dialog, after which no message may appear.
    dialogs::setNextFiles({});
    button->click();
    QCOMPARE(messageTexts(), QStringList());
}

void TestAccessImport::importRefusesUnusableFiles_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("report");
    // Every refusal report ends with this line.
    const QString none = QStringLiteral("\n没有导入任何题目。");
    QTest::newRow("not a bank") << "notbank" << QStringLiteral("该Access文件中没有题库（缺少kemu或tiku表）！") + none;
    QTest::newRow("cut short") << "truncated" << QStringLiteral("Access文件已损坏，无法完整读取！") + none;
    QTest::newRow("a picture") << "picture" << QStringLiteral("该文件不是Access数据库！") + none;
    QTest::newRow("empty file") << "empty" << QStringLiteral("该文件不是Access数据库！") + none;
    QTest::newRow("cannot be read") << "unreadable"
                                    << QStringLiteral("无法读取Access文件，它可能正被其他程序使用，或没有读取权限！") +
                                           none;
}

void TestAccessImport::importRefusesUnusableFiles()
{
    QFETCH(QString, kind);
    QFETCH(QString, report);
    TestRun run;
    QVERIFY(run.exec(QStringLiteral("insert into kemu (name) values ('数学')")));
    // The bank's bytes, compared afterwards to show a refused import writes nothing.
    const QByteArray before = bytesOf(run.dbPath());
    const QString path = run.runDir() + QStringLiteral("other.mdb");
    if (kind == QLatin1String("notbank")) {
        QVERIFY(QFile::copy(fixture(QStringLiteral("notbank4.mdb")), path));
    } else if (kind == QLatin1String("truncated")) {
        const QByteArray bank = bytesOf(fixture(QStringLiteral("second4.mdb")));
        // The second bank with its last 4096 bytes cut off.
        QVERIFY(writeBytes(path, bank.left(bank.size() - 4096)));
    } else if (kind == QLatin1String("picture")) {
        // The bytes of an 8 by 8 JPEG image, a real file that is not a database.
        QVERIFY(writeBytes(path, jpegBytes(QImage(8, 8, QImage::Format_RGB32))));
    } else if (kind == QLatin1String("empty")) {
        QVERIFY(writeBytes(path, QByteArray()));
    } else {
        // A folder of that name stands for a file no one may read, which
        // root would read anyway.
        QVERIFY(QDir().mkpath(path));
    }
    // Imports directly, with no dialogs. The outcome must report nothing written.
    const bank::AccessOutcome outcome = bank::importAccessBank(run.dbPath(), path);
    QVERIFY(!outcome.written);
    QCOMPARE(bank::importReport(outcome), report);
    QCOMPARE(bytesOf(run.dbPath()), before);
}

void TestAccessImport::importFromTheCommandLine_data()
{
    // In args, DATA stands for the data folder and FIXTURES for the fixtures'.
    QTest::addColumn<QStringList>("before"); // imported first
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");
    QTest::addColumn<int>("questions"); // in the bank afterwards
    // Exit codes as the rows give them: 0 when something was added, 1 when nothing was added or
    // the file was refused, and 2 for a bad command line.
    const QStringList none;
    const QString bank4 = QStringLiteral("FIXTURES/bank4.mdb");
    QTest::newRow("added") << none
                           << QStringList({QStringLiteral("--data-dir"), QStringLiteral("DATA"),
                                           QStringLiteral("--import-access"), bank4})
                           << 0 << QStringLiteral("导入执行情况：真\n已添加科目 9 个、题目 300 题\n") << QString()
                           << 300;
    // bank4.mdb is imported first, so the command finds all of it already there. Rows also mix the
    // two-word and "=" forms of each option.
    QTest::newRow("the same bank again")
        << QStringList({bank4})
        << QStringList({QStringLiteral("--data-dir=DATA"), QStringLiteral("--import-access=") + bank4}) << 1
        << QString()
        << QStringLiteral("tarvin：导入执行情况：真\n已添加科目 0 个、题目 0 题（同名科目 9 个、相同题目 300 题已有，"
                          "未重复添加）\n")
        << 300;
    // The empty bank is written by the test itself: kemu and tiku tables with only an ID column
    // and no rows.
    QTest::newRow("an empty bank") << none
                                   << QStringList({QStringLiteral("--data-dir"), QStringLiteral("DATA"),
                                                   QStringLiteral("--import-access"), QStringLiteral("DATA/empty.mdb")})
                                   << 1 << QString()
                                   << QStringLiteral("tarvin：导入执行情况：真\n已添加科目 0 个、题目 0 题\n") << 0;
    QTest::newRow("not a bank")
        << none
        << QStringList({QStringLiteral("--data-dir=DATA"), QStringLiteral("--import-access=FIXTURES/notbank4.mdb")})
        << 1 << QString()
        << QStringLiteral("tarvin：该Access文件中没有题库（缺少kemu或tiku表）！\n没有导入任何题目。\n") << 0;
    // A stray word is a command-line error, so nothing is imported.
    QTest::newRow("a stray word") << none
                                  << QStringList({QStringLiteral("--data-dir"), QStringLiteral("DATA"),
                                                  QStringLiteral("--import-access"), bank4, QStringLiteral("stray")})
                                  << 2 << QString()
                                  << QStringLiteral("tarvin：不认识“stray”。用 tarvin --help 查看用法。\n") << 0;
    QTest::newRow("no file")
        << none
        << QStringList({QStringLiteral("--data-dir"), QStringLiteral("DATA"), QStringLiteral("--import-access")}) << 2
        << QString()
        << QStringLiteral("tarvin：选项 --import-access 后面要写Access题库文件。用 tarvin --help 查看用法。\n") << 0;
}

// --import-access: the same import without a window, into the data folder
// given, run as main() runs it; the exit code tells a script whether anything
// was added, and the report goes to stdout only then.
void TestAccessImport::importFromTheCommandLine()
{
    QFETCH(QStringList, before);
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, err);
    QFETCH(int, questions);
    TestRun run;
    // The empty bank used by the "an empty bank" row.
    QVERIFY(jet::write(run.runDir() + QStringLiteral("empty.mdb"), jet::Format::Jet4,
                       {{QStringLiteral("kemu"), {{QStringLiteral("ID"), jet::Type::Long, 0, true}}, {}},
                        {QStringLiteral("tiku"), {{QStringLiteral("ID"), jet::Type::Long, 0, true}}, {}}}));
    // Takes the argument by value, so the replacements act on a copy. DATA becomes the cleaned
    // data folder and FIXTURES the fixtures folder.
    const auto placed = [&](QString arg) {
        return arg.replace(QStringLiteral("DATA"), QDir::cleanPath(run.runDir()))
            .replace(QStringLiteral("FIXTURES"), QStringLiteral(ACCESS_FIXTURES_DIR));
    };
    // Each preparatory import must add something, or the row's setup did not happen.
    for (const QString& file : before)
        QVERIFY(bank::addedAnything(bank::importAccessBank(run.dbPath(), placed(file))));
    // The first argument selects the child mode in main, which runs the program's own windowless
    // start.
    QStringList arguments{QStringLiteral("--as-tarvin")};
    for (const QString& arg : args)
        arguments << placed(arg);

    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), arguments);
    // Up to two minutes for the child.
    QVERIFY(child.waitForFinished(120000));
    // A normal exit, not a crash, for every row, usage errors included.
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(QString::fromUtf8(child.readAllStandardOutput()), out);
    // Qt may add a warning of its own on a machine set up oddly.
    const QString errors = QString::fromUtf8(child.readAllStandardError());
    // With no expected error, no line carrying the program's own prefix may appear. Otherwise the
    // expected text must appear somewhere, so extra warnings from Qt do not fail the case.
    QVERIFY2(err.isEmpty() ? !errors.contains(QStringLiteral("tarvin：")) : errors.contains(err), qPrintable(errors));
    QCOMPARE(child.exitCode(), exitCode);
    // The bank's questions afterwards, counting those imported beforehand.
    QCOMPARE(run.value(QStringLiteral("select count(*) from tiku")), QString::number(questions));
}

int main(int argc, char* argv[])
{
    // Child mode: the program's own start without a window, as main() has it.
    if (argc >= 2 && qstrcmp(argv[1], "--as-tarvin") == 0) {
        // The child-mode flag is overwritten with the program path, and the array is passed from
        // there. So {path, flag, --data-dir, X} reaches the program as {path, --data-dir, X}.
        argv[1] = argv[0];
        // An empty result becomes exit code 3, which no row expects.
        return launch::answerWithoutWindow(argc - 1, argv + 1).value_or(3);
    }
    // Exactly three arguments: the flag, the step and the bank path.
    if (argc == 4 && qstrcmp(argv[1], "--convert-and-die") == 0) {
        QCoreApplication app(argc, argv);
        const int step = QByteArray(argv[2]).toInt();
        // A negative step, as in the "killed" row, installs no hook, so only an outside kill stops
        // the conversion.
        if (step >= 0) {
            g_dieAt = bank::ConversionStep(step);
            bank::setConversionHook(dieHere);
        }
        // Exit 0 when the conversion wrote its bank and 1 otherwise. A hooked step ends the
        // process earlier with code 9.
        return bank::convertAccessBank(QString::fromLocal8Bit(argv[3])).written ? 0 : 1;
    }
    // Without a child-mode flag this is an ordinary test run. A QApplication is created because
    // the tests build windows and widgets.
    QApplication app(argc, argv);
    TestAccessImport test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_accessimport.moc"
