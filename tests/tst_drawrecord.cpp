// The record of draws as a file: its lines as a spreadsheet program reads
// them, appending that never leaves a torn line (a program killed while it
// writes, a write cut short, a line a power cut left unfinished), and lines
// kept while the file cannot be written.

#include "TestSupport.h"

#include "base/AppState.h"
#include "draw/DrawRecord.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>

using drawrecord::Entry;
using drawrecord::Marking;

namespace {
Entry entry(const QString& subject, const QString& number = QStringLiteral("07"))
{
    Entry e;
    e.when = QDateTime(QDate(2026, 12, 13), QTime(8, 30, 5));
    e.subject = subject;
    e.label = subject + number;
    e.picture = QStringLiteral("题库\\%1%2.jpg").arg(subject, number);
    e.marking = Marking::Marked;
    e.pictureShown = true;
    return e;
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every line of a record whole: the file start, then lines of six fields
// that each end with CRLF.
bool everyLineWhole(const QByteArray& bytes, int* lines)
{
    if (!bytes.startsWith(drawrecord::fileStart()) || !bytes.endsWith("\r\n"))
        return false;
    const QList<QByteArray> rest = bytes.mid(drawrecord::fileStart().size()).split('\n');
    *lines = 0;
    for (qsizetype i = 0; i + 1 < rest.size(); ++i) {
        if (!rest[i].endsWith('\r') || rest[i].count(',') != 5)
            return false;
        ++*lines;
    }
    return rest.last().isEmpty();
}

// Run as "tst_drawrecord --append-forever FILE": appends until killed.
// "--append-limited FILE": appends once with files limited to their size
// now plus a few bytes; exits 0 when the append said it failed, and prints
// what it said.
constexpr char kForever[] = "--append-forever";
constexpr char kLimited[] = "--append-limited";

int appendAsChild(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    // Not argv: on Windows it holds the Chinese file name in the ANSI code page.
    const QString file = QCoreApplication::arguments().at(2);
    if (std::strcmp(argv[1], kLimited) == 0) {
        if (!limitFileSize(QFileInfo(file).size() + 10))
            return 77;
        QString error;
        if (drawrecord::append(file, drawrecord::line(entry(QStringLiteral("语文"))), &error))
            return 1;
        std::puts(error.toUtf8().constData());
        return 0;
    }
    std::puts("ready");
    std::fflush(stdout);
    for (int i = 0;; ++i)
        drawrecord::append(file, drawrecord::line(entry(QStringLiteral("数学"), QString::number(i))));
}
} // namespace

class TestDrawRecord : public QObject {
    Q_OBJECT
private slots:
    void lineAsASpreadsheetReadsIt_data();
    void lineAsASpreadsheetReadsIt();
    void appendStartsTheFileOnce();
    void cutOffLineIsEndedFirst();
    void killedWhileWritingLeavesWholeLines();
    void writeCutShortIsTakenBack();
    void waitingLinesGoWhenTheFileCanBeWritten();
};

void TestDrawRecord::lineAsASpreadsheetReadsIt_data()
{
    QTest::addColumn<QString>("subject");
    QTest::addColumn<int>("marking");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("marked, shown") << QStringLiteral("数学") << int(Marking::Marked) << true
                                   << QByteArray("2026-12-13 08:30:05,数学,数学07,是,是,题库\\数学07.jpg\r\n");
    QTest::newRow("repeating") << QStringLiteral("数学") << int(Marking::Repeating) << true
                               << QByteArray("2026-12-13 08:30:05,数学,数学07,重复抽题,是,题库\\数学07.jpg\r\n");
    QTest::newRow("not viewed") << QStringLiteral("数学") << int(Marking::NotMarked) << false
                                << QByteArray("2026-12-13 08:30:05,数学,数学07,否,否,题库\\数学07.jpg\r\n");
    QTest::newRow("comma and quote") << QStringLiteral("高一,\"甲\"") << int(Marking::Marked) << true
                                     << QByteArray(
                                            "2026-12-13 08:30:05,\"高一,\"\"甲\"\"\",\"高一,\"\"甲\"\"07\",是,是,"
                                            "\"题库\\高一,\"\"甲\"\"07.jpg\"\r\n");
    // A name a spreadsheet would run as a formula is written as text.
    QTest::newRow("formula") << QStringLiteral("=1+1") << int(Marking::Marked) << true
                             << QByteArray("2026-12-13 08:30:05,'=1+1,'=1+107,是,是,题库\\=1+107.jpg\r\n");
}

void TestDrawRecord::lineAsASpreadsheetReadsIt()
{
    QFETCH(QString, subject);
    QFETCH(int, marking);
    QFETCH(bool, shown);
    QFETCH(QByteArray, line);
    Entry e = entry(subject);
    e.marking = Marking(marking);
    e.pictureShown = shown;
    QCOMPARE(drawrecord::line(e), line);

    // The subject of the last line reads back as it was, for a draw that
    // names none in the next run.
    QTemporaryDir dir;
    const QString file = dir.filePath(drawrecord::fileName());
    QVERIFY(drawrecord::append(file, drawrecord::line(entry(QStringLiteral("语文")))));
    QVERIFY(drawrecord::append(file, line));
    QCOMPARE(drawrecord::lastSubject(file), subject);
}

void TestDrawRecord::appendStartsTheFileOnce()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(drawrecord::fileName());
    QCOMPARE(drawrecord::lastSubject(file), QString());
    const QByteArray first = drawrecord::line(entry(QStringLiteral("语文")));
    const QByteArray second = drawrecord::line(entry(QStringLiteral("数学")));
    QVERIFY(drawrecord::append(file, first));
    QCOMPARE(readAll(file), QByteArray("\xEF\xBB\xBF") + "时间,科目,题目,标记已抽,显示图片,图片文件\r\n" + first);
    QVERIFY(drawrecord::append(file, second));
    QCOMPARE(readAll(file), drawrecord::fileStart() + first + second);
}

void TestDrawRecord::cutOffLineIsEndedFirst()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(drawrecord::fileName());
    const QByteArray whole = drawrecord::line(entry(QStringLiteral("语文")));
    const QByteArray cut = drawrecord::fileStart() + whole + drawrecord::line(entry(QStringLiteral("化学"))).left(20);
    {
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(cut);
    }
    // What a cut-off line says is not trusted; the lines before it are.
    QCOMPARE(drawrecord::lastSubject(file), QStringLiteral("语文"));
    const QByteArray next = drawrecord::line(entry(QStringLiteral("数学")));
    QVERIFY(drawrecord::append(file, next));
    QCOMPARE(readAll(file), cut + "\r\n" + next);
    QCOMPARE(drawrecord::lastSubject(file), QStringLiteral("数学"));
}

void TestDrawRecord::killedWhileWritingLeavesWholeLines()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(drawrecord::fileName());
    // Killed at a different moment of its writing each time.
    for (int round = 0; round < 5; ++round) {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kForever), file});
        QVERIFY(child.waitForReadyRead(30000));
        QTest::qWait(50 + 37 * round);
        child.kill();
        QVERIFY(child.waitForFinished(30000));
    }
    int lines = 0;
    const QByteArray written = readAll(file);
    QVERIFY2(everyLineWhole(written, &lines), written.right(300).toPercentEncoding().constData());
    QVERIFY(lines > 0);
}

void TestDrawRecord::writeCutShortIsTakenBack()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(drawrecord::fileName());
    QVERIFY(drawrecord::append(file, drawrecord::line(entry(QStringLiteral("语文")))));
    const QByteArray before = readAll(file);
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kLimited), file});
    QVERIFY(child.waitForFinished(30000));
    if (child.exitCode() == 77)
        QSKIP("this system cannot limit a file's size");
    QCOMPARE(child.exitCode(), 0);
    QCOMPARE(readAll(file), before);
    // The cause the system gave, not a guess.
    QCOMPARE(QString::fromUtf8(child.readAllStandardOutput()).trimmed(),
             QStringLiteral("写入失败：文件太大，磁盘放不下"));
}

void TestDrawRecord::waitingLinesGoWhenTheFileCanBeWritten()
{
    TestRun run(false);
    const QString file = drawrecord::path();
    QCOMPARE(file, run.runDir() + QStringLiteral("抽题记录.csv"));
    // A file no one may write: a spreadsheet program holding it, a stick
    // made read-only.
    QVERIFY(drawrecord::append(file, drawrecord::line(entry(QStringLiteral("语文")))));
    if (!setImmutable(file, true))
        QSKIP("cannot make a file unwritable here");
    drawrecord::Recorder recorder;
    QVERIFY(!recorder.add(entry(QStringLiteral("数学"), QStringLiteral("01"))));
    const QString notice = recorder.takeNotice();
    QVERIFY2(notice.startsWith(QStringLiteral("抽题记录未能写入：") + QDir::toNativeSeparators(file)),
             qPrintable(notice));
    // The cause the system gave: the mark on the file, or the program holding it.
    const QString cause = notice.section(QLatin1Char('\n'), 1, 1);
    QVERIFY2(
        QStringList({QStringLiteral("（无法打开或创建：没有权限）"), QStringLiteral("（无法打开或创建：文件是只读的）"),
                     QStringLiteral("（无法打开或创建：文件正被别的程序打开）")})
            .contains(cause),
        qPrintable(cause));
    QVERIFY(!recorder.add(entry(QStringLiteral("数学"), QStringLiteral("02"))));
    QCOMPARE(recorder.takeNotice(), QString()); // told once
    QCOMPARE(recorder.waiting(), 2);

    QVERIFY(setImmutable(file, false));
    QVERIFY(recorder.add(entry(QStringLiteral("数学"), QStringLiteral("03"))));
    QCOMPARE(recorder.waiting(), 0);
    QCOMPARE(readAll(file), drawrecord::fileStart() + drawrecord::line(entry(QStringLiteral("语文"))) +
                                drawrecord::line(entry(QStringLiteral("数学"), QStringLiteral("01"))) +
                                drawrecord::line(entry(QStringLiteral("数学"), QStringLiteral("02"))) +
                                drawrecord::line(entry(QStringLiteral("数学"), QStringLiteral("03"))));
}

int main(int argc, char* argv[])
{
    if (argc == 3 && (std::strcmp(argv[1], kForever) == 0 || std::strcmp(argv[1], kLimited) == 0))
        return appendAsChild(argc, argv);
    QCoreApplication app(argc, argv);
    TestDrawRecord test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_drawrecord.moc"
