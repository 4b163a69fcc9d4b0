// Only regular files are opened: a named pipe in the place of any file the
// program opens is refused at once, never waited on, and every failure is
// told by the cause the system gave, in the teacher's words.

#include "TestSupport.h"

#include "bank/BankBackup.h"
#include "base/AppState.h"
#include "base/Screens.h"
#include "db/Database.h"
#include "db/FileReplace.h"
#include "db/SystemFiles.h"
#include "draw/DrawRecord.h"
#include "seams/Dialogs.h"
#include "shell/MainWindow.h"
#include "widgets/ClickLabel.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QtTest>

#include <functional>

namespace {
// A file the program opens, put in place by `place` and opened as the
// program does by `open`, which gives what the teacher is told.
struct Opening {
    // Returns the path where the pipe is to go; the test removes whatever is at that path first.
    std::function<QString(const TestRun&)> place;
    // Returns what the teacher is told, or an empty string when nothing is said, which is what the
    // table's empty rows expect.
    std::function<QString(TestRun&)> open;
};

// Keyed by the names used in pipeInPlaceOfAFile_data; a name missing here gives a default Opening
// whose empty functions throw std::bad_function_call when called.
QMap<QString, Opening> openings()
{
    // Builds a place function for a file in the run folder; it only names the path and creates
    // nothing.
    const auto inRun = [](const QString& name) { return [name](const TestRun& run) { return run.runDir() + name; }; };
    // Makes the settings file's folder first, so the pipe can be created at that path.
    const auto settings = [](const TestRun&) {
        QDir().mkpath(QFileInfo(screens::settingsFile()).path());
        return screens::settingsFile();
    };
    return {
        // Read for a draw from a slide's link that names no subject.
        {QStringLiteral("record, last subject"),
         {inRun(drawrecord::fileName()), [](TestRun&) { return drawrecord::lastSubject(drawrecord::path()); }}},
        {QStringLiteral("record, appended"),
         {inRun(drawrecord::fileName()),
          [](TestRun&) {
              QString error;
              drawrecord::Entry entry;
              entry.subject = QStringLiteral("语文");
              // Success gives an empty string, so the row that expects a message fails if the pipe
              // is written to.
              return drawrecord::append(drawrecord::path(), drawrecord::line(entry), &error) ? QString() : error;
          }}},
        {QStringLiteral("settings, read"), {settings, [](TestRun&) { return screens::chosenScreen(); }}},
        {QStringLiteral("settings, written"),
         {settings,
          [](TestRun&) {
              QString problem;
              return screens::setChosenScreen(QStringLiteral("HDMI-1"), &problem) ? QString() : problem;
          }}},
        {QStringLiteral("user guide"),
         {inRun(QStringLiteral("guide.html")),
          [](TestRun& run) {
              // Points the program at the run folder, so the guide is looked for where the pipe
              // was placed.
              appState().resourceDir = run.runDir();
              const std::unique_ptr<MainWindow> window = run.makeWindow();
              // Cleared first, so message 0 is the one this click shows; if nothing is shown,
              // value(0) gives a default message with empty text.
              dialogs::clearShownMessages();
              QTest::mouseClick(child<ClickLabel>(window.get(), "超级链接框_联系作者"), Qt::LeftButton);
              return dialogs::shownMessages().value(0).text;
          }}},
        // 题库初始化 and 系统初始化 copy the bank first.
        {QStringLiteral("bank, backed up"),
         {inRun(QStringLiteral("tiku.mdb")),
          [](TestRun& run) {
              const bank::BankBackup backup = bank::backUpBank(run.dbPath(), run.runDir());
              // The cause is reported only when no backup was made.
              return backup.result == bank::BankBackup::Made ? QString() : backup.cause;
          }}},
        {QStringLiteral("bank, opened"),
         {inRun(QStringLiteral("tiku.mdb")),
          [](TestRun& run) {
              db::DbConnection connection;
              // The row expects an empty string, so connecting must fail at once rather than
              // report "opened".
              return connection.connectAccess(run.dbPath(), QString()) ? QStringLiteral("opened") : QString();
          }}},
        // The Access bank kept aside when it is converted.
        {QStringLiteral("copy written whole"),
         {inRun(QStringLiteral("tiku.mdb.bak.part")),
          [](TestRun& run) {
              sysfiles::Cause cause = sysfiles::Cause::None;
              // The pipe sits at the target name with ".part" added, not at the target itself; the
              // cause is turned into the same words the teacher reads.
              return files::writeWhole(run.runDir() + QStringLiteral("tiku.mdb.bak"), "Access", &cause)
                         ? QString()
                         : sysfiles::causeText(cause);
          }}},
    };
}
} // namespace

class TestRegularFiles : public QObject {
    Q_OBJECT
private slots:
    void causeOfEachSystemError_data();
    void causeOfEachSystemError();
    void pipeInPlaceOfAFile_data();
    void pipeInPlaceOfAFile();
    void folderInPlaceOfTheRecord();
};

void TestRegularFiles::causeOfEachSystemError_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    // One row per known system error, so each code maps to exactly one text.
    for (const SystemErrorRow& row : systemErrorRows())
        QTest::newRow(row.row) << row.code << row.text;
}

void TestRegularFiles::causeOfEachSystemError()
{
    QFETCH(int, code);
    QFETCH(QString, text);
    // Goes through causeOf and then causeText, the same path a failed open takes.
    QCOMPARE(sysfiles::causeText(sysfiles::causeOf(code)), text);
}

void TestRegularFiles::pipeInPlaceOfAFile_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("told"); // what the teacher reads; empty: nothing comes of it
    QTest::newRow("the record, read for a draw from a link") << "record, last subject"
                                                             << "";
    QTest::newRow("the record, a line added") << "record, appended"
                                              << "无法打开或创建：不是普通文件";
    QTest::newRow("the settings file, read") << "settings, read"
                                             << "";
    QTest::newRow("the settings file, written") << "settings, written"
                                                << "无法写入文件“%1”（不是普通文件）";
    QTest::newRow("the user guide") << "user guide"
                                    << "无法打开使用说明：%1\n（不是普通文件）";
    QTest::newRow("the bank, copied before a wipe") << "bank, backed up"
                                                    << "无法读取：%1（不是普通文件）";
    QTest::newRow("the bank, connected") << "bank, opened"
                                         << "";
    QTest::newRow("a copy written whole") << "copy written whole"
                                          << "不是普通文件";
}

void TestRegularFiles::pipeInPlaceOfAFile()
{
    QFETCH(QString, file);
    QFETCH(QString, told);
    TestRun run;
    // Copied by value, because openings() builds a new map on each call.
    const Opening opening = openings().value(file);
    const QString path = opening.place(run);
    // Clears the place so the pipe can be created there.
    QFile::remove(path);
    PipeInPlace pipe(path);
    if (!pipe.isMade())
        QSKIP("this system has no named pipes");
    const QString said = opening.open(run);
    // Checked before the text, so a blocking open is reported as such and not as a wrong message.
    QVERIFY2(!pipe.wasWaitedOn(), "the program waited on the pipe");
    // Only rows containing %1 get the path, with native separators; on Windows, for example, its
    // slashes become backslashes.
    QCOMPARE(said, told.contains(QLatin1String("%1")) ? told.arg(QDir::toNativeSeparators(path)) : told);
}

void TestRegularFiles::folderInPlaceOfTheRecord()
{
    TestRun run;
    // A folder at the record's path stands where the file should be; reading gives no subject, and
    // adding fails with a notice that names the path.
    QVERIFY(QDir().mkpath(drawrecord::path()));
    QCOMPARE(drawrecord::lastSubject(drawrecord::path()), QString());
    drawrecord::Recorder recorder;
    drawrecord::Entry entry;
    entry.subject = QStringLiteral("语文");
    QVERIFY(!recorder.add(entry));
    QCOMPARE(recorder.takeNotice(), QStringLiteral("抽题记录未能写入：%1\n（无法打开或创建：不是普通文件）\n"
                                                   "抽题不受影响，记录会在能写入时补上。")
                                        .arg(QDir::toNativeSeparators(drawrecord::path())));
}

// QTEST_MAIN starts a full application, which the user guide row needs for its window and click.
QTEST_MAIN(TestRegularFiles)
#include "tst_regularfiles.moc"
