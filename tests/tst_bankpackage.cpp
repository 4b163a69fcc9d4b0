// 题库包: export and import between two data folders, and packages that are
// damaged, foreign or hostile.

#include "bank/BankPackage.h"
#include "db/Database.h"
#include "db/PackageFile.h"
#include "pictures/PictureReader.h"
#include "TestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>

#include <thread>

using namespace bank;

namespace {

// A data folder of its own with a blank bank: the tests need two at once.
class Folder {
public:
    // Each Folder starts from a fresh bank made by db::writeDatabaseTemplate in its own temporary
    // directory. runDir ends in a slash so relative paths can be joined by plain concatenation.
    Folder() { db::writeDatabaseTemplate(dbPath()); }
    QString runDir() const { return m_dir.path() + QLatin1Char('/'); }
    QString dbPath() const { return runDir() + QStringLiteral("tiku.mdb"); }
    QString path(const QString& relative) const { return runDir() + relative; }

    // Reads any SQLite file, whether a bank or a package, through the raw sqlite3 API. Every
    // column becomes text, and NULL becomes the marker "<NULL>" so it can be told apart from an
    // empty string. A failed prepare yields an empty list rather than an error.
    static QList<QStringList> rowsOf(const QString& file, const QString& sql)
    {
        QList<QStringList> out;
        sqlite3* db = nullptr;
        sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr) == SQLITE_OK) {
            while (sqlite3_step(st) == SQLITE_ROW) {
                QStringList row;
                for (int c = 0; c < sqlite3_column_count(st); ++c)
                    row << (sqlite3_column_type(st, c) == SQLITE_NULL
                                ? QStringLiteral("<NULL>")
                                : QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c))));
                out << row;
            }
        }
        // Finalize and close run on every path. When prepare failed, st is still null, and
        // sqlite3_finalize accepts a null statement.
        sqlite3_finalize(st);
        sqlite3_close(db);
        return out;
    }
    // Runs one or more statements with sqlite3_exec and reports only whether all of them
    // succeeded. refusedPackages uses it to alter an exported package in place.
    static bool execOn(const QString& file, const QString& sql)
    {
        sqlite3* db = nullptr;
        sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        const bool ok = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
        sqlite3_close(db);
        return ok;
    }
    QList<QStringList> rows(const QString& sql) const { return rowsOf(dbPath(), sql); }
    bool exec(const QString& sql) const { return execOn(dbPath(), sql); }

    // Every file under the folder with its bytes: the state a failed import
    // must leave as it was.
    QMap<QString, QByteArray> files() const
    {
        QMap<QString, QByteArray> out;
        // Directories are kept with the marker "<dir>", so even an added empty folder changes the
        // map. Hidden entries are included too. Keys are paths relative to runDir.
        QDirIterator it(runDir(), QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            QFile f(it.filePath());
            out.insert(it.filePath().mid(runDir().size()),
                       it.fileInfo().isDir() ? QByteArray("<dir>") : (f.open(QIODevice::ReadOnly), f.readAll()));
        }
        return out;
    }

private:
    QTemporaryDir m_dir;
};

QByteArray pictureBytes(const QColor& colour, const char* format, QSize size = QSize(40, 30))
{
    // Encodes a solid-colour picture of the given size into the named Qt image format, entirely in
    // memory.
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    // Parent folders are created first. A failed QVERIFY here returns from this helper only; the
    // test is marked failed, but the caller carries on.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    // An unreadable path gives an empty array, which never equals the picture bytes it is compared
    // against.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A question in the folder's bank, its picture written under the folder.
void addQuestion(const Folder& folder, const QString& subject, const QString& label, const QString& stored,
                 const QByteArray& bytes)
{
    // Only the file write converts the stored path's separators; the row keeps the form given.
    // keyong is set to TRUE and usetime to a fixed time, so an import can show both being reset.
    // tihaoid is the label's last two characters, for example "01" from "函数01".
    writeFile(folder.path(QDir::fromNativeSeparators(stored)), bytes);
    QVERIFY(folder.exec(QStringLiteral("insert into tiku (kemu,tihao,tihaoid,lujing,keyong,usetime) values "
                                       "('%1','%2','%3','%4',TRUE,'2026-01-02 08:00:00')")
                            .arg(subject, label, label.right(2), stored)));
}

// A package written by the file layer directly, for rows the program's own
// export would never make.
struct RawQuestion {
    QString subject;
    QString label;
    QString file;
    QByteArray bytes;
};
QString rawPackage(const QTemporaryDir& dir, const QList<RawQuestion>& questions)
{
    // Any earlier raw.tkb is removed so the writer starts from nothing. Subject ids are cached by
    // name, so each subject is added once, in order of first appearance. Each picture goes to its
    // own file (picture1, picture2, …) because the writer takes a path. An empty string signals
    // any failure.
    const QString path = dir.filePath(QStringLiteral("raw.tkb"));
    QFile::remove(path);
    db::PackageWriter writer;
    if (!writer.create(path))
        return {};
    QHash<QString, qint64> ids;
    int n = 0;
    for (const RawQuestion& q : questions) {
        if (!ids.contains(q.subject))
            ids.insert(q.subject, writer.addSubject(q.subject));
        const QString picture = dir.filePath(QStringLiteral("picture%1").arg(++n));
        writeFile(picture, q.bytes);
        if (!writer.addQuestion(ids.value(q.subject), q.label, q.label.right(2), q.file, picture))
            return {};
    }
    return writer.finish() ? path : QString();
}

} // namespace

class TestBankPackage : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { picture::setUpReader(); }
    // Limits changed by one test are reset after it, so they never carry over into the next.
    void cleanup() { db::setPackageLimits(db::PackageLimits()); }

    void roundTripAndAgain();
    void exportsChosenSubjects();
    void exportRefusals();
    void nameClashKeepsBothFiles();
    void refusedPackages_data();
    void refusedPackages();
    void refusedQuestionsAndUnsafeNames();
    void safeFileNames_data();
    void safeFileNames();
    void cancelLeavesEverything();
    void failedLandingLeavesEverything();
    void heldBankOnWorkerThread();
};

void TestBankPackage::roundTripAndAgain()
{
    Folder from;
    QVERIFY(from.exec(QStringLiteral("insert into kemu (name) values ('数学'),('物理'),('化学')")));
    const QByteArray a = pictureBytes(Qt::red, "JPG");
    const QByteArray b = pictureBytes(Qt::green, "PNG");
    const QByteArray c = pictureBytes(Qt::blue, "BMP");
    addQuestion(from, QStringLiteral("数学"), QStringLiteral("函数01"), QStringLiteral("图片/函数01.jpg"), a);
    addQuestion(from, QStringLiteral("数学"), QStringLiteral("几何02"), QStringLiteral("几何02.png"), b);
    addQuestion(from, QStringLiteral("物理"), QStringLiteral("力学03"), QStringLiteral("力学03.bmp"), c);
    QTemporaryDir out;
    const QString package = out.filePath(QStringLiteral("共享.tkb"));
    int calls = 0;
    const PackageOutcome exported =
        exportPackage(from.dbPath(), package, {}, [&calls](qint64, qint64) { return ++calls > 0; });
    QCOMPARE(exported.status, PackageStatus::Ok);
    QCOMPARE(exported.subjects, 3);
    QCOMPARE(exported.questions, 3);
    QVERIFY(calls >= 3);
    QCOMPARE(db::applicationIdOf(package), db::kPackageApplicationId);
    // After a successful finish, no ".part" file may remain beside the package.
    QVERIFY(!QFileInfo::exists(package + QStringLiteral(".part")));

    Folder to;
    const PackageOutcome imported = importPackage(to.dbPath(), to.runDir(), package);
    QCOMPARE(imported.status, PackageStatus::Ok);
    QCOMPARE(imported.subjects, 3);
    QCOMPARE(imported.questions, 3);
    // Subjects arrive in their original order, including 化学, which has no questions.
    QCOMPARE(to.rows(QStringLiteral("select name from kemu order by ID")),
             (QList<QStringList>{{QStringLiteral("数学")}, {QStringLiteral("物理")}, {QStringLiteral("化学")}}));
    // Marks and times stay with the class that drew them.
    const QList<QStringList> rows =
        to.rows(QStringLiteral("select kemu, tihao, tihaoid, lujing, keyong, usetime from tiku order by ID"));
    QCOMPARE(rows.size(), 3);
    const QList<QByteArray> bytes{a, b, c};
    for (int i = 0; i < 3; ++i) {
        // In every imported row keyong is 0 and usetime is NULL. Each picture lies under
        // 题库/<subject>/ with its bytes unchanged.
        QCOMPARE(rows[i][4], QStringLiteral("0"));
        QCOMPARE(rows[i][5], QStringLiteral("<NULL>"));
        QVERIFY2(QDir::fromNativeSeparators(rows[i][3]).startsWith(QStringLiteral("题库/") + rows[i][0] + u'/'),
                 qPrintable(rows[i][3]));
        QCOMPARE(readFile(to.path(QDir::fromNativeSeparators(rows[i][3]))), bytes[i]);
    }
    QCOMPARE(rows[0].mid(0, 3), (QStringList{QStringLiteral("数学"), QStringLiteral("函数01"), QStringLiteral("01")}));
    QCOMPARE(rows[2][1], QStringLiteral("力学03"));
    QVERIFY(importReport(imported).startsWith(QStringLiteral("导入执行情况：真\n已添加科目 3 个、题目 3 题")));

    // Twice: nothing new, not a file more.
    const auto before = to.files();
    const PackageOutcome again = importPackage(to.dbPath(), to.runDir(), package);
    QCOMPARE(again.status, PackageStatus::Ok);
    QCOMPARE(again.subjects + again.questions, 0);
    QCOMPARE(again.knownSubjects, 3);
    QCOMPARE(again.knownQuestions, 3);
    QVERIFY(!addedAnything(again));
    QCOMPARE(to.files(), before);
    QVERIFY(importReport(again).contains(QStringLiteral("（同名科目 3 个、相同题目 3 题已有，未重复添加）")));
}

void TestBankPackage::exportsChosenSubjects()
{
    Folder from;
    QVERIFY(from.exec(QStringLiteral("insert into kemu (name) values ('数学'),('物理')")));
    addQuestion(from, QStringLiteral("数学"), QStringLiteral("题01"), QStringLiteral("题01.jpg"),
                pictureBytes(Qt::red, "JPG"));
    addQuestion(from, QStringLiteral("物理"), QStringLiteral("题02"), QStringLiteral("题02.jpg"),
                pictureBytes(Qt::green, "JPG"));
    QTemporaryDir out;
    const QString package = out.filePath(QStringLiteral("物理.tkb"));
    const PackageOutcome exported = exportPackage(from.dbPath(), package, {QStringLiteral("物理")});
    QCOMPARE(exported.status, PackageStatus::Ok);
    // Only the chosen subject is exported. The package is queried through its own subject and
    // question tables, joined on the subject id.
    QCOMPARE(Folder::rowsOf(package, QStringLiteral("select s.name, q.label, q.file from question q join subject s "
                                                    "on s.id = q.subject")),
             (QList<QStringList>{{QStringLiteral("物理"), QStringLiteral("题02"), QStringLiteral("题02.jpg")}}));
    // A second export replaces the package it made.
    QCOMPARE(exportPackage(from.dbPath(), package, {QStringLiteral("数学")}).status, PackageStatus::Ok);
    QCOMPARE(Folder::rowsOf(package, QStringLiteral("select name from subject")),
             (QList<QStringList>{{QStringLiteral("数学")}}));
}

void TestBankPackage::exportRefusals()
{
    Folder from;
    QTemporaryDir out;
    const QString package = out.filePath(QStringLiteral("x.tkb"));
    // A bank with no subjects is refused as Empty. A named subject the bank lacks is refused as
    // UnknownSubject, and no file is written.
    QCOMPARE(exportPackage(from.dbPath(), package, {}).status, PackageStatus::Empty);
    QVERIFY(from.exec(QStringLiteral("insert into kemu (name) values ('数学')")));
    const PackageOutcome unknown = exportPackage(from.dbPath(), package, {QStringLiteral("语文")});
    QCOMPARE(unknown.status, PackageStatus::UnknownSubject);
    QCOMPARE(exportReport(unknown), QStringLiteral("题库中没有科目：语文\n没有导出题库包。"));
    QVERIFY(!QFileInfo::exists(package));

    // A missing picture and a file that is no picture are named; the rest goes.
    addQuestion(from, QStringLiteral("数学"), QStringLiteral("好01"), QStringLiteral("好01.jpg"),
                pictureBytes(Qt::red, "JPG"));
    addQuestion(from, QStringLiteral("数学"), QStringLiteral("坏02"), QStringLiteral("坏02.jpg"), "not a picture");
    // This row has no picture file, and keyong and usetime are left unset. The refused list
    // follows the insert order: 坏02, then 缺03.
    QVERIFY(from.exec(QStringLiteral("insert into tiku (kemu,tihao,lujing) values ('数学','缺03','缺03.jpg')")));
    const PackageOutcome partly = exportPackage(from.dbPath(), package, {});
    QCOMPARE(partly.status, PackageStatus::Ok);
    QCOMPARE(partly.questions, 1);
    QCOMPARE(partly.refused, (QStringList{QStringLiteral("坏02"), QStringLiteral("缺03")}));
    QVERIFY(exportReport(partly).startsWith(
        QStringLiteral("导出执行情况：假\n已导出科目 1 个、题目 1 题；未能导出（图片找不到或不是图片）：坏02、缺03")));

    // Never over a file that is no package: the bank itself, say.
    const QByteArray bank = readFile(from.dbPath());
    // Exporting onto the bank's own path is refused as Occupied, and the bank's bytes stay
    // identical.
    const PackageOutcome occupied = exportPackage(from.dbPath(), from.dbPath(), {});
    QCOMPARE(occupied.status, PackageStatus::Occupied);
    QCOMPARE(readFile(from.dbPath()), bank);
}

void TestBankPackage::nameClashKeepsBothFiles()
{
    Folder from;
    QVERIFY(from.exec(QStringLiteral("insert into kemu (name) values ('数学')")));
    const QByteArray theirs = pictureBytes(Qt::red, "JPG");
    addQuestion(from, QStringLiteral("数学"), QStringLiteral("函数01"), QStringLiteral("函数01.jpg"), theirs);
    QTemporaryDir out;
    const QString package = out.filePath(QStringLiteral("a.tkb"));
    QCOMPARE(exportPackage(from.dbPath(), package, {}).status, PackageStatus::Ok);

    // The colleague's own question of that label, with another picture, in
    // the very file the import would choose.
    Folder to;
    QVERIFY(to.exec(QStringLiteral("insert into kemu (name) values ('数学')")));
    const QByteArray mine = pictureBytes(Qt::blue, "JPG");
    // The destination already has 题库/数学/函数01.jpg with other bytes. The import keeps that file and
    // stores the incoming picture as "函数01 (2).jpg", counting one rename. 数学 counts as a known
    // subject.
    addQuestion(to, QStringLiteral("数学"), QStringLiteral("函数01"), QStringLiteral("题库/数学/函数01.jpg"), mine);
    const PackageOutcome imported = importPackage(to.dbPath(), to.runDir(), package);
    QCOMPARE(imported.status, PackageStatus::Ok);
    QCOMPARE(imported.questions, 1);
    QCOMPARE(imported.knownSubjects, 1);
    QCOMPARE(imported.renamed, 1);
    QCOMPARE(readFile(to.path(QStringLiteral("题库/数学/函数01.jpg"))), mine);
    const QString stored = to.rows(QStringLiteral("select lujing from tiku order by ID desc")).value(0).value(0);
    QCOMPARE(QDir::fromNativeSeparators(stored), QStringLiteral("题库/数学/函数01 (2).jpg"));
    QCOMPARE(readFile(to.path(QDir::fromNativeSeparators(stored))), theirs);
    QVERIFY(importReport(imported).endsWith(QStringLiteral("\n其中 1 张图片与已有的文件同名，已换了新文件名保存。")));
}

void TestBankPackage::refusedPackages_data()
{
    // change is either SQL run on a freshly exported package or one of the words damage, garbage,
    // empty, missing, folder or limit handled in refusedPackages. status holds the expected
    // PackageStatus as an int. Any added schema object counts as Damaged. Version 2 gives Newer,
    // version 0 gives Damaged, and another application id gives NotPackage.
    QTest::addColumn<QString>("change"); // SQL run on a good package, or a special word
    QTest::addColumn<int>("status");
    const int damaged = int(PackageStatus::Damaged);
    QTest::newRow("trigger") << "CREATE TRIGGER t AFTER INSERT ON subject BEGIN DELETE FROM question; END" << damaged;
    QTest::newRow("view") << "CREATE VIEW v AS SELECT * FROM question" << damaged;
    QTest::newRow("index") << "CREATE INDEX i ON question (label)" << damaged;
    QTest::newRow("extra table") << "CREATE TABLE more (x)" << damaged;
    QTest::newRow("huge declared type") << "ALTER TABLE question ADD COLUMN big BLOB(2147483647)" << damaged;
    QTest::newRow("picture as text") << "UPDATE question SET picture = CAST(picture AS TEXT)" << damaged;
    QTest::newRow("newer version") << "PRAGMA user_version = 2" << int(PackageStatus::Newer);
    QTest::newRow("no version") << "PRAGMA user_version = 0" << damaged;
    QTest::newRow("backup's id") << "PRAGMA application_id = 1414939211" << int(PackageStatus::NotPackage);
    QTest::newRow("plain database") << "PRAGMA application_id = 0" << int(PackageStatus::NotPackage);
    QTest::newRow("damaged pages") << "damage" << damaged;
    QTest::newRow("not a database") << "garbage" << int(PackageStatus::NotPackage);
    QTest::newRow("empty file") << "empty" << int(PackageStatus::NotPackage);
    QTest::newRow("missing") << "missing" << int(PackageStatus::Unreadable);
    QTest::newRow("a folder") << "folder" << int(PackageStatus::Unreadable);
    QTest::newRow("too large") << "limit" << int(PackageStatus::TooLarge);
}

void TestBankPackage::refusedPackages()
{
    QFETCH(QString, change);
    QFETCH(int, status);
    Folder from;
    QVERIFY(from.exec(QStringLiteral("insert into kemu (name) values ('数学')")));
    // Six 300x300 PNG pictures make the package large enough that the question table's root page
    // lies past page 1, which the damage row checks.
    for (int i = 1; i <= 6; ++i)
        addQuestion(from, QStringLiteral("数学"), QStringLiteral("题%1").arg(i), QStringLiteral("题%1.png").arg(i),
                    pictureBytes(QColor::fromHsv(i * 50, 200, 200), "PNG", QSize(300, 300)));
    QTemporaryDir out;
    QString package = out.filePath(QStringLiteral("p.tkb"));
    QCOMPARE(exportPackage(from.dbPath(), package, {}).status, PackageStatus::Ok);
    if (change == QLatin1String("damage")) {
        // The question table's pages overwritten in the middle of the file.
        const int root = Folder::rowsOf(package, QStringLiteral("select rootpage from sqlite_schema where "
                                                                "name='question'"))
                             .value(0)
                             .value(0)
                             .toInt();
        QFile f(package);
        QVERIFY(root > 1 && f.open(QIODevice::ReadWrite));
        // The root page is taken from sqlite_schema, and this offset assumes 4096-byte pages. Page
        // n starts at (n-1)*4096, so root page 3 would mean bytes 8192 to 12287 are overwritten
        // with 0x5a.
        f.seek(qint64(root - 1) * 4096);
        f.write(QByteArray(4096, '\x5a'));
    } else if (change == QLatin1String("garbage")) {
        writeFile(package, QByteArray(8192, '\x07'));
    } else if (change == QLatin1String("empty")) {
        writeFile(package, QByteArray());
    } else if (change == QLatin1String("missing")) {
        QFile::remove(package);
    } else if (change == QLatin1String("folder")) {
        package = out.path();
    } else if (change == QLatin1String("limit")) {
        // The package limit is set one byte below this package's actual size, so it is refused as
        // TooLarge. The picture limit stays at its default.
        db::setPackageLimits({QFileInfo(package).size() - 1, db::PackageLimits().pictureBytes});
    } else {
        QVERIFY(Folder::execOn(package, change));
    }

    Folder to;
    // The destination holds a subject of its own, so a refusal must leave an existing bank
    // untouched, compared file by file.
    QVERIFY(to.exec(QStringLiteral("insert into kemu (name) values ('语文')")));
    const auto before = to.files();
    const PackageOutcome outcome = importPackage(to.dbPath(), to.runDir(), package);
    QCOMPARE(int(outcome.status), status);
    QCOMPARE(to.files(), before);
    QVERIFY(importReport(outcome).endsWith(QStringLiteral("\n没有导入任何题目。")));
}

void TestBankPackage::refusedQuestionsAndUnsafeNames()
{
    QTemporaryDir dir;
    const QByteArray jpg = pictureBytes(Qt::red, "JPG");
    const QByteArray png = pictureBytes(Qt::green, "PNG");
    // The package is written by the file layer, with labels, subject names and file names that
    // exportPackage would not produce.
    const QString package = rawPackage(
        dir, {
                 {QStringLiteral("数学"), QStringLiteral("好01"), QStringLiteral("好01.jpg"), jpg},
                 {QStringLiteral("数学"), QStringLiteral("文字02"), QStringLiteral("文字02.jpg"), "just some text"},
                 {QStringLiteral("数学"), QStringLiteral("半张03"), QStringLiteral("半张03.png"), png.left(60)},
                 {QStringLiteral("数学"), QStringLiteral("题号超过十个字了吧吧吧"), QStringLiteral("x.jpg"), jpg},
                 {QStringLiteral("数学"), QStringLiteral("换\n行"), QStringLiteral("y.jpg"), jpg},
                 {QStringLiteral("数学"), QStringLiteral("上层04"), QStringLiteral("../../逃出.jpg"), jpg},
                 {QStringLiteral("数学"), QStringLiteral("设备05"), QStringLiteral("CON.jpg"), jpg},
                 {QStringLiteral("数学"), QStringLiteral("无后缀06"), QStringLiteral("无后缀06"), png},
                 {QStringLiteral(".."), QStringLiteral("点07"), QStringLiteral("点07.jpg"), jpg},
                 {QStringLiteral("con"), QStringLiteral("设备08"), QStringLiteral("c:\\win\\lpt1.png"), png},
                 {QStringLiteral("科目名称超过了十个字啊啊"), QStringLiteral("长09"), QStringLiteral("长09.jpg"), jpg},
             });
    QVERIFY(!package.isEmpty());
    Folder to;
    const PackageOutcome imported = importPackage(to.dbPath(), to.runDir(), package);
    QCOMPARE(imported.status, PackageStatus::Ok);
    // A subject name of 12 characters is refused, and so is its one question, 长09. Refused labels
    // cover text posing as a picture, a truncated PNG, an 11-character label and a label with a
    // newline.
    QCOMPARE(imported.refusedSubjects, QStringList{QStringLiteral("科目名称超过了十个字啊啊")});
    QCOMPARE(imported.refused,
             (QStringList{QStringLiteral("文字02"), QStringLiteral("半张03"), QStringLiteral("题号超过十个字了吧吧吧"),
                          QStringLiteral("换\n行"), QStringLiteral("长09")}));
    // Three subjects are added: 数学, "..", stored as the folder "_", and "con", stored as "_con".
    QCOMPARE(imported.subjects, 3);
    QMap<QString, QString> stored;
    for (const QStringList& row : to.rows(QStringLiteral("select tihao, lujing from tiku")))
        stored.insert(row[0], QDir::fromNativeSeparators(row[1]));
    QCOMPARE(stored.value(QStringLiteral("好01")), QStringLiteral("题库/数学/好01.jpg"));
    // Stored names keep only the last path part, made safe. "../../逃出.jpg" becomes 逃出.jpg, CON
    // gains a leading underscore, and a nameless suffix gets .png to match the PNG bytes.
    QCOMPARE(stored.value(QStringLiteral("上层04")), QStringLiteral("题库/数学/逃出.jpg"));
    QCOMPARE(stored.value(QStringLiteral("设备05")), QStringLiteral("题库/数学/_CON.jpg"));
    QCOMPARE(stored.value(QStringLiteral("无后缀06")), QStringLiteral("题库/数学/无后缀06.png"));
    QCOMPARE(stored.value(QStringLiteral("点07")), QStringLiteral("题库/_/点07.jpg"));
    QCOMPARE(stored.value(QStringLiteral("设备08")), QStringLiteral("题库/_con/_lpt1.png"));
    // Everything landed inside the data folder's picture folder.
    for (const QString& file : to.files().keys())
        QVERIFY2(file == QLatin1String("tiku.mdb") || file.startsWith(QStringLiteral("题库")), qPrintable(file));
    QCOMPARE(readFile(to.path(stored.value(QStringLiteral("设备08")))), png);
    QVERIFY(importReport(imported).contains(
        QStringLiteral("；未能添加：科目 科目名称超过了十个字啊啊，题目 文字02、半张03、题号超过十个字了吧吧吧")));

    // A picture over the limit is refused alone.
    db::setPackageLimits({db::PackageLimits().packageBytes, jpg.size() - 1});
    Folder small;
    const PackageOutcome limited = importPackage(small.dbPath(), small.runDir(), package);
    QCOMPARE(limited.status, PackageStatus::Ok);
    QVERIFY(limited.refused.contains(QStringLiteral("好01")));
    QVERIFY(!limited.refused.contains(QStringLiteral("无后缀06")));
}

void TestBankPackage::safeFileNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("safe");
    QTest::newRow("plain") << "函数01.jpg"
                           << "函数01.jpg";
    // Slashes, backslashes and the Windows-reserved marks each become "_". Leading dots become
    // "_", trailing dots and blanks are dropped, and control or direction characters are replaced.
    QTest::newRow("separators") << "a/b\\c.jpg"
                                << "a_b_c.jpg";
    QTest::newRow("windows marks") << "a:b*c?d\"e<f>g|h.png"
                                   << "a_b_c_d_e_f_g_h.png";
    QTest::newRow("dot dot") << ".."
                             << "_";
    QTest::newRow("leading dot") << ".hidden.jpg"
                                 << "_hidden.jpg";
    QTest::newRow("trailing dots and blanks") << "a.jpg. . "
                                              << "a.jpg";
    // A device name gains "_" when it is the part before the first dot, so "nul.tar.jpg" is
    // prefixed while CONSOLE stays as it is.
    QTest::newRow("device") << "CON"
                            << "_CON";
    QTest::newRow("device with suffix") << "nul.tar.jpg"
                                        << "_nul.tar.jpg";
    QTest::newRow("device with digit") << "COM1.png"
                                       << "_COM1.png";
    QTest::newRow("not a device") << "CONSOLE.png"
                                  << "CONSOLE.png";
    QTest::newRow("control") << QStringLiteral("a\tb\u202Ec.jpg") << "a_b_c.jpg";
    QTest::newRow("empty") << ""
                           << "_";
    // Counted in UTF-16 units: this row keeps 55+5 = 60. The next keeps 1 + 27×2 + 4 = 59, because
    // a 28th surrogate pair would not fit whole.
    QTest::newRow("long") << QString(70, QChar(u'题')) + QStringLiteral(".jpeg")
                          << QString(55, QChar(u'题')) + QStringLiteral(".jpeg");
    // A character outside the basic plane is two UTF-16 units; a cut never splits it.
    const auto wide = [](int n) {
        QString s;
        for (int i = 0; i < n; ++i)
            s += QString::fromUcs4(U"\U00020000", 1);
        return s;
    };
    QTest::newRow("long, cut between a pair")
        << QStringLiteral("a") + wide(30) + ".jpg" << QStringLiteral("a") + wide(27) + ".jpg";
}

void TestBankPackage::safeFileNames()
{
    QFETCH(QString, name);
    QFETCH(QString, safe);
    QCOMPARE(safeFileName(name), safe);
}

void TestBankPackage::cancelLeavesEverything()
{
    Folder from;
    QVERIFY(from.exec(QStringLiteral("insert into kemu (name) values ('数学')")));
    for (int i = 1; i <= 5; ++i)
        addQuestion(from, QStringLiteral("数学"), QStringLiteral("题%1").arg(i), QStringLiteral("题%1.jpg").arg(i),
                    pictureBytes(QColor::fromHsv(i * 60, 200, 200), "JPG"));
    QTemporaryDir out;
    const QString package = out.filePath(QStringLiteral("c.tkb"));
    // stopAt(n) builds a progress callback that continues while done is below n, so stopAt(3)
    // cancels once progress reaches 3.
    const auto stopAt = [](qint64 at) { return [at](qint64 done, qint64) { return done < at; }; };
    QCOMPARE(exportPackage(from.dbPath(), package, {}, stopAt(3)).status, PackageStatus::Cancelled);
    // A cancelled export leaves no file in the output folder, hidden ones included.
    QCOMPARE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    QCOMPARE(exportPackage(from.dbPath(), package, {}).status, PackageStatus::Ok);

    Folder to;
    const auto before = to.files();
    const PackageOutcome cancelled = importPackage(to.dbPath(), to.runDir(), package, stopAt(3));
    QCOMPARE(cancelled.status, PackageStatus::Cancelled);
    QCOMPARE(to.files(), before);
    // A cancelled import adds no file and no question row.
    QCOMPARE(to.rows(QStringLiteral("select count(*) from tiku")).value(0).value(0), QStringLiteral("0"));
    QCOMPARE(importReport(cancelled), QStringLiteral("导入已取消。\n没有导入任何题目。"));
}

void TestBankPackage::failedLandingLeavesEverything()
{
    Folder from;
    QVERIFY(from.exec(QStringLiteral("insert into kemu (name) values ('数学')")));
    addQuestion(from, QStringLiteral("数学"), QStringLiteral("题01"), QStringLiteral("题01.jpg"),
                pictureBytes(Qt::red, "JPG"));
    QTemporaryDir out;
    const QString package = out.filePath(QStringLiteral("f.tkb"));
    QCOMPARE(exportPackage(from.dbPath(), package, {}).status, PackageStatus::Ok);

    // A file where the picture folder would be: the pictures cannot land,
    // so the rows already written are rolled back.
    Folder to;
    // A plain file named 题库 blocks the picture folder. The import fails as BankFailed, and the
    // zero subject count shows the inserted rows were rolled back.
    writeFile(to.path(QStringLiteral("题库")), "a file of the teacher's");
    const auto before = to.files();
    const PackageOutcome outcome = importPackage(to.dbPath(), to.runDir(), package);
    QCOMPARE(outcome.status, PackageStatus::BankFailed);
    QCOMPARE(to.files(), before);
    QCOMPARE(to.rows(QStringLiteral("select count(*) from kemu")).value(0).value(0), QStringLiteral("0"));
}

namespace {
// Records the thread the held handler ran on. It lives at file scope because the handler given to
// setHeldHandler is a lambda without captures.
QThread* g_heldReportedOn = nullptr;
}

void TestBankPackage::heldBankOnWorkerThread()
{
    Folder from;
    QVERIFY(from.exec(QStringLiteral("insert into kemu (name) values ('数学')")));
    QTemporaryDir out;
    const QString package = out.filePath(QStringLiteral("h.tkb"));
    QCOMPARE(exportPackage(from.dbPath(), package, {}).status, PackageStatus::Ok);

    // Another program holds the bank while an import runs off the window's
    // thread: the window's box is not shown from there, the import fails.
    Folder to;
    // The holder keeps an EXCLUSIVE lock on the destination bank while the import runs on a
    // std::thread.
    DatabaseHolder holder(to.dbPath(), "EXCLUSIVE");
    QVERIFY(holder.isHolding());
    g_heldReportedOn = nullptr;
    db::setHeldHandler([] { g_heldReportedOn = QThread::currentThread(); });
    PackageOutcome outcome;
    std::thread worker([&] { outcome = importPackage(to.dbPath(), to.runDir(), package); });
    worker.join();
    // The handler and the held state are reset after the join, so later tests see neither.
    db::setHeldHandler(nullptr);
    db::clearHeld();
    QCOMPARE(outcome.status, PackageStatus::BankFailed);
    // The import fails as BankFailed, and the handler never ran on the worker thread.
    QCOMPARE(g_heldReportedOn, nullptr);
}

QTEST_GUILESS_MAIN(TestBankPackage)
#include "tst_bankpackage.moc"
