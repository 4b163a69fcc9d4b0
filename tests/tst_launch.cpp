// How a start finds its data folder and its one running copy: the command
// line, the decision between a chosen, a portable and a per-user folder, the
// first start in a fresh folder, a folder moved elsewhere, and a second
// start handing over to the first (also after a crash left its lock behind,
// and never waiting long on a first copy that does not answer).

#include "bank/BankPackage.h"
#include "base/AppState.h"
#include "db/Database.h"
#include "pictures/PicturePath.h"
#include "seams/Dialogs.h"
#include "shell/MainWindow.h"
#include "startup/DataFolder.h"
#include "startup/Launch.h"
#include "startup/SingleInstance.h"

#include "TestSupport.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include <sqlite3.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <thread>

#if defined(Q_OS_UNIX)
#include <sys/stat.h>
#include <unistd.h>
#endif

using datafolder::Mode;
using launch::CommandLine;

// Both enums are columns of data-driven rows, and QTest::addColumn and QFETCH carry them through
// QVariant. That needs each enum declared as a metatype here.
Q_DECLARE_METATYPE(CommandLine::Action)
Q_DECLARE_METATYPE(Mode)

class TestLaunch : public QObject {
    Q_OBJECT
private slots:
    // QtTest runs each slot once for every row its companion ending in _data adds, and once for a
    // slot without one. Slots run in the order declared here, so any global state a slot changes
    // (the environment, the current folder, scripted dialogs, appState) must be put back before it
    // returns, or it reaches every slot below.
    void parse_data();
    void parse();
    void decide_data();
    void decide();
    void readFacts();
    void installerChoice_data();
    void installerChoice();
    void installerChoiceAtStart();
    void firstStartInFreshFolder();
    void folderThatCannotBeMade_data();
    void folderThatCannotBeMade();
    void userFolderThatCannotBeMade();
    void movedFolder();
    void keyFor();
    void drawOption_data();
    void drawOption();
    void bankOptions_data();
    void bankOptions();
    void bankCommands_data();
    void bankCommands();
    void packageRoundTrip();
    void packageHandedOver();
    void unopenablePackageIsRefused_data();
    void unopenablePackageIsRefused();
    void links_data();
    void links();
    void refusedLinkIsShown_data();
    void refusedLinkIsShown();
    void linkAtStartAndHandedOver();
    void secondStartHandsOver();
    void requestTravelsWithTheCall_data();
    void requestTravelsWithTheCall();
    void stalledCallerHoldsUpNobody();
    void requestOverTheLimitIsRefused_data();
    void requestOverTheLimitIsRefused();
    void answerIsReadAfterAFailedSend();
    void refusedRequestIsShown_data();
    void refusedRequestIsShown();
    void staleLockDoesNotBlock();
    void lockLeftUnderThisProcessIdDoesNotBlock();
    void silentHolderIsGivenUp_data();
    void silentHolderIsGivenUp();
    void silentHolderIsShown();
    void placeIsPrivate();
    void plantedPlaceIsRefused_data();
    void plantedPlaceIsRefused();
    void settleRefusesStrayArguments();
    void bringToFrontRestores();
};

namespace {
// Makes every missing parent folder, then writes bytes to path. It returns true only when the file
// opened and every byte went in. The default single byte "x" serves where only a file's existence
// matters.
bool writeFile(const QString& path, const QByteArray& bytes = "x")
{
    // The result of mkpath is ignored: if the parent cannot be made, the open below fails, and
    // that is what the caller sees.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // A short write counts as failure, so a full disk or an unwritable target fails the caller's
    // QVERIFY instead of leaving a truncated file.
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The files an installed program ships, in the layout an install gives them.
void makeInstalledLayout(const QString& root)
{
    // root plays the install prefix and bin the executable's folder. Everything else is placed
    // relative to bin through datafolder, so the layout is whatever that module takes an install
    // to be on this platform.
    const QString bin = root + QStringLiteral("/usr/bin");
    QDir().mkpath(bin);
    const QString share = datafolder::installedResourceDir(bin);
    // guide.html is shipped, but firstStartInFreshFolder and installerChoiceAtStart check that it
    // is never copied into a data folder. main.jpg and the sample subfolder are copied.
    writeFile(share + QStringLiteral("/guide.html"), "<html></html>");
    // Written only when nothing lies at that path yet, so a second call on the same root leaves an
    // existing mark as it was.
    if (!QFileInfo::exists(datafolder::installedMark(bin)))
        writeFile(datafolder::installedMark(bin), "uninstaller");
    writeFile(share + QStringLiteral("/main.jpg"), "background");
    // The sample sits in a subfolder whose name and file name are not ASCII, so copying it tests
    // both recursion and non-ASCII names.
    writeFile(share + QStringLiteral("/示例题库/示例01.jpg"), "sample");
}

// Environment variables set (or, given as null, removed) for a scope.
class Environment {
public:
    // Each pair is a variable name and a value. A null QString removes the variable, while an
    // empty but non-null one would set it to the empty string. For example, {"HOME", QString()}
    // leaves HOME unset until the object goes out of scope.
    Environment(std::initializer_list<std::pair<const char*, QString>> values)
    {
        for (const auto& [name, value] : values) {
            // Whether the variable was set is kept apart from its value, since an unset variable
            // and one set to empty both read back as an empty QByteArray.
            m_saved.append({name, qEnvironmentVariableIsSet(name), qgetenv(name)});
            if (value.isNull())
                qunsetenv(name);
            else
                qputenv(name, QFile::encodeName(value));
        }
    }
    // Restores each variable as it was before the constructor ran: put back with its saved bytes,
    // or removed if it had not been set. The object is a local, so this also happens when a
    // QVERIFY returns early from the slot.
    ~Environment()
    {
        for (const Saved& saved : m_saved) {
            if (saved.wasSet)
                qputenv(saved.name, saved.value);
            else
                qunsetenv(saved.name);
        }
    }

private:
    // name points at the string the caller passed; every caller in this file passes a literal,
    // which outlives the object.
    struct Saved {
        const char* name;
        bool wasSet;
        QByteArray value;
    };
    QList<Saved> m_saved;
};

// How long a start that should succeed may wait for the answer on a loaded
// machine; only a failure takes that long.
constexpr int kPatientMs = 30000;

// A later start, on a thread of its own while this one's events answer it:
// the handover waits for the first copy's answer.
SingleInstance::Outcome claimBeside(const QString& key, const QStringList& request = {})
{
    // done is the only thing both threads touch while the thread runs. outcome is read only after
    // join, which makes the thread's write visible here.
    std::atomic<bool> done = false;
    SingleInstance::Outcome outcome = SingleInstance::Outcome::NoAnswer;
    // The claim runs on a thread of its own because the first copy under test lives on this
    // thread, and it answers only while this thread's event loop runs.
    std::thread later([&] {
        SingleInstance instance(key);
        instance.setRequest(request);
        outcome = instance.claim(kPatientMs);
        done = true;
    });
    // qWait runs this thread's event loop in 10 ms steps so the first copy can accept and answer.
    // A bare join here would leave claim waiting until kPatientMs ran out and return NoAnswer.
    while (!done)
        QTest::qWait(10);
    // join returns at once, since setting done is the thread's last step.
    later.join();
    return outcome;
}

// Run as "tst_launch --hold KEY": a first copy in a process of its own, which
// says "ready" once it holds the lock and listens. With --hold-lock it only
// holds the lock, as a copy still starting (or hung before it listens).
constexpr char kHoldOption[] = "--hold";
constexpr char kHoldLockOption[] = "--hold-lock";

// Entered from main() when this executable is started with exactly an option and a key, which is
// how FirstCopyProcess starts it.
int holdAsFirstCopy(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    // argv[2] is the key the parent computed with keyFor, passed through unchanged so both
    // processes agree on the lock's place.
    const QString key = QString::fromLocal8Bit(argv[2]);
    // In the lock-only branch, first is made but never claims, so only the SilentHolder stands in
    // the way of a later start.
    SingleInstance first(key);
    std::unique_ptr<SilentHolder> lockOnly;
    if (std::strcmp(argv[1], kHoldLockOption) == 0) {
        lockOnly = std::make_unique<SilentHolder>(key, SilentHolder::Kind::LockOnly);
        // Exits with 1 before printing ready. waitUntilReady in the parent then sees the process
        // end without its line and returns false.
        if (!lockOnly->isReady())
            return 1;
    } else if (first.claim() != SingleInstance::Outcome::First) {
        return 1;
    }
    // The parent waits for this line, so it is printed only once the lock is held. fflush is
    // needed because stdout into a pipe is block-buffered, and the line would otherwise stay in
    // the buffer.
    std::puts("ready");
    std::fflush(stdout);
    // The event loop keeps the process alive until the parent kills it. In the claimed case it
    // also lets the copy answer later starts from here.
    return app.exec();
}

// A first copy in another process, stopped on request and always let go.
class FirstCopyProcess {
public:
    // Starts this same executable in hold mode with the given key. The child inherits
    // XDG_CACHE_HOME from main(), so its lock lands in the run's own cache folder.
    explicit FirstCopyProcess(const QString& key, const char* option = kHoldOption)
    {
        m_process.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(option), key});
    }
    // A process that has already ended, for example after crash(), needs nothing.
    ~FirstCopyProcess()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        // continueProcess gets the same process id that stop() hands to stopProcess, and is called
        // before the kill. The bounded wait afterwards keeps the child from outliving the slot
        // that made it.
        continueProcess(m_process.processId());
        m_process.kill();
        m_process.waitForFinished(10000);
    }
    // True only once the child's first whole line reads "ready". False if 30 seconds pass with no
    // new output, or if the child exits first.
    bool waitUntilReady()
    {
        // waitForReadyRead may deliver part of a line, so the loop repeats until a line end has
        // arrived.
        while (!m_process.canReadLine())
            if (!m_process.waitForReadyRead(30000))
                return false;
        return m_process.readLine().trimmed() == "ready";
    }
    bool stop() { return stopProcess(m_process.processId()); }
    // As a crash ends it: nothing of its own clean-up runs.
    bool crash()
    {
        // On Unix, kill sends SIGKILL, so the lock file stays behind for staleLockDoesNotBlock to
        // find. The result is true once the child is reaped within ten seconds.
        m_process.kill();
        return m_process.waitForFinished(10000);
    }

private:
    QProcess m_process;
};

// Lists every file under dir, hidden ones included, as paths relative to dir, sorted so two
// listings compare equal whatever order the file system gives. Empty folders leave no entry, and a
// missing dir gives an empty list.
QStringList filesUnder(const QString& dir)
{
    QStringList files;
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(dir).relativeFilePath(it.next());
    files.sort();
    return files;
}

// Returns the whole content of path, or an empty array when the file cannot be opened.
QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The rows of a bank other than the test run's, every cell as text.
QList<QStringList> rowsIn(const QString& dbPath, const char* sql)
{
    // The bank is opened read-only, so looking at it cannot change it. A failure to open or to
    // prepare the statement gives an empty list.
    QList<QStringList> rows;
    sqlite3* db = nullptr;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_open_v2(dbPath.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK) {
        // Every cell comes back through sqlite3_column_text. An integer such as keyong reads as
        // "0" or "1", and a NULL cell becomes an empty string.
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            QStringList row;
            for (int i = 0; i < sqlite3_column_count(stmt); ++i)
                row << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, i)));
            rows << row;
        }
    }
    // Both are called whatever happened above. sqlite3_finalize accepts a null statement, and
    // sqlite3_close must run even after a failed open, which can still hand back a handle.
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return rows;
}

// The test run's bank with two subjects and a picture of each kind the
// program reads, one question used, as a teacher's bank after some lessons.
void fillBank(TestRun& run)
{
    // Three pictures in three formats: one name has a space, and one lies outside the 题库 folder.
    // An export then has to carry each kind of stored path and file.
    const QStringList pictures{run.makePicture(QStringLiteral("题库/数学/数学01.jpg")),
                               run.makePicture(QStringLiteral("题库/数学/数学 02.png"), QSize(30, 20), Qt::red, "PNG"),
                               run.makePicture(QStringLiteral("语文01.bmp"), QSize(16, 16), Qt::green, "BMP")};
    // Each row's %1 is filled below with the stored path of the picture at the same index. Only
    // the first row has keyong 1 and a usetime.
    const QStringList rows{QStringLiteral("'数学', '数学01', '01', '%1', 1, '2026-03-02 08:10:00'"),
                           QStringLiteral("'数学', '数学 02', '02', '%1', 0, NULL"),
                           QStringLiteral("'语文', '语文01', '01', '%1', 0, NULL")};
    // A failing QVERIFY returns only from fillBank, not from the slot. That is why each caller
    // checks QTest::currentTestFailed right after calling it.
    QVERIFY(run.exec(QStringLiteral("insert into kemu (name) values ('数学'), ('语文')")));
    // picture::storedPath gives the form kept in lujing, and db::quoted turns it into an SQL
    // literal before it is placed into the row.
    for (int i = 0; i < rows.size(); ++i)
        QVERIFY(run.exec(QStringLiteral("insert into tiku (kemu, tihao, tihaoid, lujing, keyong, usetime) values (%1)")
                             .arg(rows[i].arg(db::quoted(picture::storedPath(pictures[i]))))));
}

// Runs the program's start without a window, as main() has it, in a
// process of its own: the exit code, and what it wrote on stdout and stderr.
struct Finished {
    // -1 stays when the child timed out or did not exit normally, a value no row of bankCommands
    // expects.
    int code = -1;
    QString out;
    QString err;
};

// The child is this executable with --as-tarvin first. main() sees that flag and runs the
// program's windowless start on the remaining arguments.
Finished runWithoutWindow(const QStringList& args)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), QStringList{QStringLiteral("--as-tarvin")} + args);
    Finished finished;
    // Two minutes allow for a slow machine. A crash or timeout returns the default Finished, with
    // empty output.
    if (!child.waitForFinished(120000) || child.exitStatus() != QProcess::NormalExit)
        return finished;
    finished.code = child.exitCode();
    // Both streams are read only after the child has ended, and are decoded as UTF-8 because the
    // messages compared are Chinese text.
    finished.out = QString::fromUtf8(child.readAllStandardOutput());
    finished.err = QString::fromUtf8(child.readAllStandardError());
    return finished;
}
} // namespace

// leftovers are the arguments parse passes on untouched. They are compared only for rows that
// parse without an error.
void TestLaunch::parse_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<CommandLine::Action>("action");
    QTest::addColumn<QString>("dataDir");
    QTest::addColumn<QStringList>("leftovers");
    using A = CommandLine::Action;
    QTest::newRow("nothing") << QStringList() << A::Run << QString() << QStringList();
    // The two-word and one-word forms give the same folder, and spaces or non-ASCII characters in
    // it pass through unchanged.
    QTest::newRow("folder, two words") << QStringList{"--data-dir", "/媒体/U盘/题库"} << A::Run << "/媒体/U盘/题库"
                                       << QStringList();
    QTest::newRow("folder, one word") << QStringList{"--data-dir=/srv/题库"} << A::Run << "/srv/题库" << QStringList();
    QTest::newRow("folder with a space") << QStringList{"--data-dir", "/a b"} << A::Run << "/a b" << QStringList();
    // With --help after a folder, the action is still Help, and the folder seen is kept in
    // dataDir.
    QTest::newRow("help wins") << QStringList{"--data-dir", "/x", "--help"} << A::Help << "/x" << QStringList();
    QTest::newRow("short help") << QStringList{"-h"} << A::Help << QString() << QStringList();
    QTest::newRow("version") << QStringList{"--version"} << A::Version << QString() << QStringList();
    // A folder option with nothing after it, or with nothing after "=", is an error, not an empty
    // folder.
    QTest::newRow("folder missing") << QStringList{"--data-dir"} << A::Error << QString() << QStringList();
    QTest::newRow("folder empty") << QStringList{"--data-dir="} << A::Error << QString() << QStringList();
    // An unknown option with two dashes is an error, while single-dash words are left for Qt, as
    // the next row shows.
    QTest::newRow("unknown long option") << QStringList{"--bogus"} << A::Error << QString() << QStringList();
    // Qt's own options are single-dash; the application takes them out later.
    QTest::newRow("single dash kept for Qt")
        << QStringList{"-platform", "offscreen"} << A::Run << QString() << QStringList{"-platform", "offscreen"};
}

// Runs parse on each row and checks the action. The error text is non-empty exactly when the
// action is Error. dataDir and leftovers are skipped for error rows, which define neither.
void TestLaunch::parse()
{
    QFETCH(QStringList, args);
    QFETCH(CommandLine::Action, action);
    QFETCH(QString, dataDir);
    QFETCH(QStringList, leftovers);
    const CommandLine line = launch::parse(args);
    QCOMPARE(line.action, action);
    QCOMPARE(line.error.isEmpty(), action != CommandLine::Action::Error);
    if (action != CommandLine::Action::Error) {
        QCOMPARE(line.dataDir, dataDir);
        QCOMPARE(line.leftovers, leftovers);
    }
}

// drawSubject stays empty when --draw is followed by nothing, by another option, or by a Qt
// option. A second plain word after the subject goes to leftovers.
void TestLaunch::drawOption_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("draw");
    QTest::addColumn<QString>("subject");
    QTest::addColumn<bool>("floatButton");
    QTest::addColumn<QStringList>("leftovers");
    QTest::newRow("no draw") << QStringList{"--data-dir", "/x"} << false << QString() << false << QStringList();
    QTest::newRow("no subject") << QStringList{"--draw"} << true << QString() << false << QStringList();
    QTest::newRow("subject, two words") << QStringList{"--draw", "数学"} << true << "数学" << false << QStringList();
    QTest::newRow("subject, one word") << QStringList{"--draw=高一 数学"} << true << "高一 数学" << false
                                       << QStringList();
    // A word after --draw that starts with a dash is taken as the next option, so "--data-dir"
    // does not become the subject.
    QTest::newRow("an option is no subject")
        << QStringList{"--draw", "--data-dir", "/x"} << true << QString() << false << QStringList();
    QTest::newRow("Qt's option is no subject") << QStringList{"--draw", "-platform", "offscreen"} << true << QString()
                                               << false << QStringList{"-platform", "offscreen"};
    QTest::newRow("a second word is a stray")
        << QStringList{"--draw", "数学", "语文"} << true << "数学" << false << QStringList{"语文"};
    QTest::newRow("button") << QStringList{"--float"} << false << QString() << true << QStringList();
    // --float and --draw combine. --float takes no value, so a plain word right after it is a
    // leftover, as the last row shows.
    QTest::newRow("button and draw") << QStringList{"--float", "--draw", "数学"} << true << "数学" << true
                                     << QStringList();
    QTest::newRow("the button takes no subject")
        << QStringList{"--float", "数学"} << false << QString() << true << QStringList{"数学"};
}

// After checking the parse, it rebuilds the request a later start would send and parses that
// again, as the running copy would.
void TestLaunch::drawOption()
{
    QFETCH(QStringList, args);
    QFETCH(bool, draw);
    QFETCH(QString, subject);
    QFETCH(bool, floatButton);
    QFETCH(QStringList, leftovers);
    const CommandLine line = launch::parse(args);
    QCOMPARE(line.action, CommandLine::Action::Run);
    QCOMPARE(line.draw, draw);
    QCOMPARE(line.drawSubject, subject);
    QCOMPARE(line.floatButton, floatButton);
    QCOMPARE(line.leftovers, leftovers);
    // A plain option line records no link; only links() fills that field.
    QVERIFY(line.link.isEmpty());
    // What a later start hands over reads back the same in the running copy.
    const CommandLine handedOver = launch::parse(launch::requestFor(line));
    QCOMPARE(handedOver.draw, draw);
    QCOMPARE(handedOver.drawSubject, subject);
    QCOMPARE(handedOver.floatButton, floatButton);
    // A request carries only the draw, its subject and the button. The data folder and stray words
    // stay behind with the start that gave them.
    QVERIFY(handedOver.leftovers.isEmpty() && handedOver.dataDir.isEmpty());
}

void TestLaunch::bankOptions_data()
{
    // package: the 题库包 to open, relative to the current folder as given.
    QTest::addColumn<QStringList>("args");
    // error holds the exact text parse gives. When it is set, nothing else in the row is compared.
    QTest::addColumn<QString>("exportFile");
    QTest::addColumn<QStringList>("subjects");
    QTest::addColumn<QString>("importFile");
    QTest::addColumn<QString>("package");
    QTest::addColumn<QStringList>("leftovers");
    QTest::addColumn<QString>("error"); // the usage mistake; empty for none
    // none and no are empty placeholders that keep the long rows short.
    const QString none;
    const QStringList no;
    QTest::newRow("export all") << QStringList{"--export-bank", "数学组.tkb"} << "数学组.tkb" << no << none << none
                                << no << none;
    QTest::newRow("export subjects") << QStringList{"--export-bank", "/tmp/a.tkb", "数学", "高一 语文"} << "/tmp/a.tkb"
                                     << QStringList{"数学", "高一 语文"} << none << none << no << none;
    // The subject list of --export-bank ends at the next option, so "b", after that option's
    // value, is a leftover.
    QTest::newRow("export, one word, an option after the subjects")
        << QStringList{"--export-bank=a.tkb", "数学", "--data-dir", "/x", "b"} << "a.tkb" << QStringList{"数学"} << none
        << none << QStringList{"b"} << none;
    QTest::newRow("import, two words") << QStringList{"--import-bank", "/tmp/数学 组.tkb"} << none << no
                                       << "/tmp/数学 组.tkb" << none << no << none;
    QTest::newRow("import, one word") << QStringList{"--import-bank=a.tkb"} << none << no << "a.tkb" << none << no
                                      << none;
    QTest::newRow("import, a stray package") << QStringList{"--import-bank", "a.tkb", "b.tkb"} << none << no << "a.tkb"
                                             << none << QStringList{"b.tkb"} << none;
    QTest::newRow("package, relative") << QStringList{"题库/数学.tkb"} << none << no << none << "题库/数学.tkb" << no
                                       << none;
    QTest::newRow("package, absolute, suffix in capitals")
        << QStringList{"/home/t/数学.TKB"} << none << no << none << "/home/t/数学.TKB" << no << none;
    QTest::newRow("package and data folder")
        << QStringList{"--data-dir", "/x", "/a/b.tkb"} << none << no << none << "/a/b.tkb" << no << none;
    // A file: URL is decoded to a local path with its percent escapes undone, as an opener passing
    // %u would send it.
    QTest::newRow("package as a URL, encoded") << QStringList{"file:///home/t/%E6%95%B0%E5%AD%A6%20%E7%BB%84.tkb"}
                                               << none << no << none << "/home/t/数学 组.tkb" << no << none;
    // The scheme matches in any case, localhost counts as this machine, and %25 decodes to a
    // literal percent sign.
    QTest::newRow("package as a URL, partly decoded, localhost")
        << QStringList{"FILE://localhost/home/t/数学%25组.tkb"} << none << no << none << "/home/t/数学%组.tkb" << no
        << none;
    // A URL naming another host, a broken escape, or a file that is not a package is not taken as
    // a package; the word stays among the leftovers.
    QTest::newRow("package as a URL of another host") << QStringList{"file://server/a.tkb"} << none << no << none
                                                      << none << QStringList{"file://server/a.tkb"} << none;
    QTest::newRow("package as a URL, broken escape") << QStringList{"file:///a%E6%95.tkb"} << none << no << none << none
                                                     << QStringList{"file:///a%E6%95.tkb"} << none;
    QTest::newRow("URL of another file") << QStringList{"file:///a.mdb"} << none << no << none << none
                                         << QStringList{"file:///a.mdb"} << none;
    // Only the first package is opened; a second one is a leftover.
    QTest::newRow("two packages") << QStringList{"a.tkb", "b.tkb"} << none << no << none << "a.tkb"
                                  << QStringList{"b.tkb"} << none;

    QTest::newRow("export, no file") << QStringList{"--export-bank"} << none << no << none << none << no
                                     << "选项 --export-bank 后面要写题库包文件。";
    QTest::newRow("export, an option for the file") << QStringList{"--export-bank", "--data-dir", "/x"} << none << no
                                                    << none << none << no << "选项 --export-bank 后面要写题库包文件。";
    QTest::newRow("import, empty file") << QStringList{"--import-bank="} << none << no << none << none << no
                                        << "选项 --import-bank 后面要写题库包文件。";
    // The message names the two options in the order they were given, as the reversed "import and
    // export" row of bankCommands shows.
    QTest::newRow("export and import") << QStringList{"--export-bank", "a.tkb", "--import-bank", "b.tkb"} << none << no
                                       << none << none << no << "选项 --export-bank 和 --import-bank 不能一起使用。";
    QTest::newRow("import and Access import")
        << QStringList{"--import-access=a.mdb", "--import-bank=b.tkb"} << none << no << none << none << no
        << "选项 --import-access 和 --import-bank 不能一起使用。";
    QTest::newRow("import twice") << QStringList{"--import-bank", "a.tkb", "--import-bank", "b.tkb"} << none << no
                                  << none << none << no << "选项 --import-bank 只能写一次。";
    QTest::newRow("import and draw") << QStringList{"--draw", "--import-bank", "a.tkb"} << none << no << none << none
                                     << no << "选项 --import-bank 和 --draw 不能一起使用。";
    // A package to open excludes --float, whichever comes first.
    QTest::newRow("package and button") << QStringList{"a.tkb", "--float"} << none << no << none << none << no
                                        << "题库包不能和选项 --float 一起使用。";
}

// Each row is parsed and, unless it is an error row, compared field by field. It is then parsed
// again as handed over, to check that the package survives the trip.
void TestLaunch::bankOptions()
{
    QFETCH(QStringList, args);
    QFETCH(QString, exportFile);
    QFETCH(QStringList, subjects);
    QFETCH(QString, importFile);
    QFETCH(QString, package);
    QFETCH(QStringList, leftovers);
    QFETCH(QString, error);
    const CommandLine line = launch::parse(args);
    if (!error.isEmpty()) {
        QCOMPARE(line.action, CommandLine::Action::Error);
        QCOMPARE(line.error, error);
        return;
    }
    QCOMPARE(line.action, CommandLine::Action::Run);
    QCOMPARE(line.exportBank, exportFile);
    QCOMPARE(line.exportSubjects, subjects);
    QCOMPARE(line.importBank, importFile);
    // The expected openBank is the package made absolute against the current folder, with "." and
    // ".." segments and doubled separators removed by cleanPath. The running copy may sit in
    // another folder, so a relative path would be useless to it.
    const QString absolute = package.isEmpty() ? QString() : QDir::cleanPath(QDir::current().absoluteFilePath(package));
    QCOMPARE(line.openBank, absolute);
    QCOMPARE(line.leftovers, leftovers);
    // Only export and import run without a window. Opening a package, or a plain start, needs the
    // window.
    QCOMPARE(launch::worksWithoutWindow(line), !exportFile.isEmpty() || !importFile.isEmpty());
    // The running copy, in another current folder, reads the same package back.
    const CommandLine handedOver = launch::parse(launch::requestFor(line));
    QCOMPARE(handedOver.action, CommandLine::Action::Run);
    QCOMPARE(handedOver.openBank, absolute);
    // A handed-over request never asks for the windowless path, even when the original line was an
    // export or an import, and it drops leftovers.
    QVERIFY(handedOver.leftovers.isEmpty() && !launch::worksWithoutWindow(handedOver));
}

void TestLaunch::bankCommands_data()
{
    // In args and err, DATA stands for a data folder with a bank, EMPTY for
    // a folder yet to be made, ACCESS for one whose bank is still an Access
    // file, OUT for a folder of packages and PACKAGE for a package of
    // DATA's bank. err: what stderr says; "*" a report there; empty: the
    // report on stdout and nothing on stderr.
    QTest::addColumn<QStringList>("args");
    // 0 when the command did its work, 1 when it ran and failed, 2 for a usage mistake, as the
    // rows below use them.
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("err");
    QTest::addColumn<QString>("written"); // the package the run writes in OUT
    const QString report = QStringLiteral("*");
    const QString none;
    QTest::newRow("export all") << QStringList{"--data-dir", "DATA", "--export-bank", "OUT/全部.tkb"} << 0 << none
                                << "全部.tkb";
    // A name given without a suffix gets .tkb appended.
    QTest::newRow("export a subject, the suffix added")
        << QStringList{"--data-dir=DATA", "--export-bank=OUT/数学组", "数学"} << 0 << none << "数学组.tkb";
    // One unknown subject among known ones refuses the whole export, and nothing is written.
    QTest::newRow("export an unknown subject")
        << QStringList{"--data-dir", "DATA", "--export-bank", "OUT/x.tkb", "数学", "物理"} << 1 << report << none;
    // A folder still to be made has no questions, so an export from it fails and writes no
    // package.
    QTest::newRow("export an empty bank")
        << QStringList{"--data-dir", "EMPTY", "--export-bank", "OUT/x.tkb"} << 1 << report << none;
    // Usage mistakes print one line on stderr: the program's name, the mistake, and a pointer to
    // --help.
    QTest::newRow("export without a file")
        << QStringList{"--data-dir", "DATA", "--export-bank"} << 2
        << "tarvin：选项 --export-bank 后面要写题库包文件。用 tarvin --help 查看用法。\n"
        << none;
    QTest::newRow("import into an empty bank")
        << QStringList{"--data-dir", "EMPTY", "--import-bank", "PACKAGE"} << 0 << none << none;
    // Importing a package into the bank it came from adds nothing, so it exits with 1, as the
    // second import in packageRoundTrip does.
    QTest::newRow("import into the bank it came from")
        << QStringList{"--data-dir", "DATA", "--import-bank=PACKAGE"} << 1 << report << none;
    // A file that exists but is no package, and a missing file, are both failures of the command
    // (code 1), not usage mistakes.
    QTest::newRow("import what is no package")
        << QStringList{"--data-dir", "DATA", "--import-bank", "DATA/tiku.mdb"} << 1 << report << none;
    QTest::newRow("import a missing package")
        << QStringList{"--data-dir", "DATA", "--import-bank", "OUT/无.tkb"} << 1 << report << none;
    // After --import-bank and its package, a plain word is no subject list as it is after
    // --export-bank; it is a usage mistake.
    QTest::newRow("import with a stray word") << QStringList{"--data-dir", "DATA", "--import-bank", "PACKAGE", "数学"}
                                              << 2 << "tarvin：不认识“数学”。用 tarvin --help 查看用法。\n"
                                              << none;
    // The error names the options in the order given, here import first.
    QTest::newRow("import and export")
        << QStringList{"--data-dir", "DATA", "--import-bank", "PACKAGE", "--export-bank", "OUT/x.tkb"} << 2
        << "tarvin：选项 --import-bank 和 --export-bank 不能一起使用。用 tarvin --help 查看用法。\n"
        << none;
    // Both rows expect the bank's path in the message with native separators, which placed()
    // supplies from the "ACCESS/tiku.mdb" token.
    QTest::newRow("import into an Access bank")
        << QStringList{"--data-dir", "ACCESS", "--import-bank", "PACKAGE"} << 1
        << "tarvin：数据文件夹中的题库“ACCESS/tiku.mdb”还是Access格式：请先启动程序，按提示转换后再导入。\n"
        << none;
    QTest::newRow("export from an Access bank")
        << QStringList{"--data-dir", "ACCESS", "--export-bank", "OUT/x.tkb"} << 1
        << "tarvin：数据文件夹中的题库“ACCESS/tiku.mdb”还是Access格式：请先启动程序，按提示转换后再导出。\n"
        << none;
}

// --export-bank and --import-bank, run as main() runs them: the exit code
// tells a script whether the package was written or anything added, and
// the report goes to stdout only then.
void TestLaunch::bankCommands()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, err);
    QFETCH(QString, written);
    // TestRun supplies the bank that fillBank fills. The check after it stops the slot if filling
    // failed.
    TestRun run;
    fillBank(run);
    if (QTest::currentTestFailed())
        return;
    // folders holds the output folder, the folder EMPTY names (never made here), and the ACCESS
    // folder. All are removed when the slot ends.
    QTemporaryDir folders;
    const QString out = folders.filePath(QStringLiteral("包"));
    const QString access = folders.filePath(QStringLiteral("Access题库"));
    QVERIFY(QDir().mkpath(out));
    const QString package = out + QStringLiteral("/数学组 全部.tkb");
    // PACKAGE is written directly by bank::exportPackage with no subjects named, before any child
    // runs, so the import rows get a real package of DATA's bank.
    QCOMPARE(bank::exportPackage(run.dbPath(), package, {}).status, bank::PackageStatus::Ok);
    // What the program looks for at the start of an Access file.
    QVERIFY(writeFile(access + QStringLiteral("/tiku.mdb"),
                      QByteArray("\0\1\0\0Standard Jet DB\0", 20) + QByteArray(2028, '\0')));
    // The ACCESS file above is 2048 bytes: its 20-byte header, then zeros. before is taken after
    // PACKAGE exists and before the child runs, so the comparison at the end counts only what the
    // child wrote.
    const QStringList before = filesUnder(out);
    // Replaces the placeholder words of a row with real paths. "ACCESS/tiku.mdb" is replaced
    // before "ACCESS"; the other way round, the shorter token would turn it into a path with
    // forward slashes, and the native form the Access messages expect would never appear.
    const auto placed = [&](QString text) {
        return text.replace(QStringLiteral("PACKAGE"), package)
            .replace(QStringLiteral("DATA"), QDir::cleanPath(run.runDir()))
            .replace(QStringLiteral("EMPTY"), folders.filePath(QStringLiteral("新题库")))
            .replace(QStringLiteral("ACCESS/tiku.mdb"), QDir::toNativeSeparators(access + QStringLiteral("/tiku.mdb")))
            .replace(QStringLiteral("ACCESS"), access)
            .replace(QStringLiteral("OUT"), out);
    };
    QStringList arguments;
    for (const QString& arg : args)
        arguments << placed(arg);

    const Finished finished = runWithoutWindow(arguments);
    QCOMPARE(finished.code, exitCode);
    // An empty err means success: a report on stdout, and no message of the program's own on
    // stderr.
    if (err.isEmpty()) {
        QVERIFY2(!finished.out.trimmed().isEmpty(), qPrintable(finished.err));
        QVERIFY2(!finished.err.contains(QStringLiteral("tarvin：")), qPrintable(finished.err));
    } else {
        // Every failure and usage mistake leaves stdout empty, so a script reading it never gets a
        // partial report.
        QCOMPARE(finished.out, QString());
        // Qt may add a warning of its own on a machine set up oddly.
        QVERIFY2(err == QLatin1String("*") ? finished.err.contains(QStringLiteral("tarvin："))
                                           : finished.err.contains(placed(err)),
                 qPrintable(finished.err));
    }
    // A package is written only when the run says so, and nothing is left
    // half-written beside it.
    QStringList expected = before;
    // written is a bare file name, matching the relative paths filesUnder gives for OUT.
    if (!written.isEmpty())
        expected << written;
    expected.sort();
    QCOMPARE(filesUnder(out), expected);
}

// A package written from one data folder is added to another with its
// subjects, labels and picture bytes; a second import adds nothing.
void TestLaunch::packageRoundTrip()
{
    // The source bank is the TestRun's own, filled with two subjects and three pictures.
    TestRun run;
    fillBank(run);
    if (QTest::currentTestFailed())
        return;
    QTemporaryDir other;
    const QString package = other.filePath(QStringLiteral("交换/数学组.tkb"));
    QVERIFY(QDir().mkpath(QFileInfo(package).path()));
    // This folder does not exist yet. The import has to make it, and a bank in it.
    const QString data = other.filePath(QStringLiteral("另一位老师"));

    // Export and import run as two separate windowless children, the second on its own data
    // folder, so the package file is all they share.
    Finished finished = runWithoutWindow(
        {QStringLiteral("--data-dir"), QDir::cleanPath(run.runDir()), QStringLiteral("--export-bank"), package});
    QVERIFY2(finished.code == 0, qPrintable(finished.err));
    finished = runWithoutWindow({QStringLiteral("--data-dir"), data, QStringLiteral("--import-bank"), package});
    QVERIFY2(finished.code == 0, qPrintable(finished.err));

    // Subjects must arrive with the same names and in the same order as in the source bank.
    const char* subjects = "select name from kemu order by ID";
    const char* questions = "select kemu, tihao, tihaoid, keyong from tiku order by ID";
    const QString theirs = data + QStringLiteral("/tiku.mdb");
    QCOMPARE(rowsIn(theirs, subjects), rowsIn(run.dbPath(), subjects));
    // Every question arrives with keyong 0, even 数学01, which is 1 in the source. A question's use
    // does not travel with a package.
    QCOMPARE(rowsIn(theirs, questions),
             (QList<QStringList>{
                 {"数学", "数学01", "01", "0"}, {"数学", "数学 02", "02", "0"}, {"语文", "语文01", "01", "0"}}));
    // Both banks' lujing cells are read in ID order, so index i pairs a question with its copy.
    const QList<QStringList> mine = rowsIn(run.dbPath(), "select lujing from tiku order by ID");
    const QList<QStringList> landed = rowsIn(theirs, "select lujing from tiku order by ID");
    QCOMPARE(landed.size(), mine.size());
    for (qsizetype i = 0; i < mine.size(); ++i) {
        // A stored path in the new bank resolves against that bank's folder. It must land inside
        // that folder, and its bytes must equal those of the source picture.
        const QString path = QDir(data).absoluteFilePath(QDir::fromNativeSeparators(landed[i].value(0)));
        QVERIFY2(path.startsWith(data + u'/'), qPrintable(path));
        QCOMPARE(bytesOf(path), bytesOf(picture::resolve(mine[i].value(0))));
    }

    // The same import again, this time in the one-word form of both options, must add nothing:
    // code 1, no report, and still three questions.
    finished = runWithoutWindow({QStringLiteral("--data-dir=") + data, QStringLiteral("--import-bank=") + package});
    QCOMPARE(finished.code, 1);
    QCOMPARE(finished.out, QString());
    QCOMPARE(rowsIn(theirs, "select count(*) from tiku"), QList<QStringList>{{"3"}});
}

// A 题库包 opened from the desktop starts the program on it, or reaches the
// copy that runs on the data folder, named by its absolute path.
void TestLaunch::packageHandedOver()
{
    QTemporaryDir dir;
    TestRun run(false);
    // The folder and file names hold spaces and non-ASCII characters, so the URL below needs
    // percent escapes.
    const QString folder = dir.filePath(QStringLiteral("交换 文件"));
    const QString package = folder + QStringLiteral("/数学组 2026.tkb");
    QVERIFY(writeFile(package));
    std::unique_ptr<SingleInstance> first;
    CommandLine line;
    // As an opener hands it with Exec=tarvin %u: a file: URL, encoded.
    const QString url = QUrl::fromLocalFile(package).toString(QUrl::FullyEncoded);
    // Confirms the URL really is encoded, so the check cannot pass on a plain path by accident.
    QVERIFY(url.contains(QStringLiteral("%E6%95%B0")));
    // dir.path() is passed as the program's folder. With no --data-dir, no install files and no
    // running copy, this start becomes the first and settle returns no exit code. The key computed
    // below from the same folder finds it.
    QCOMPARE(launch::settle({QStringLiteral("tarvin"), url}, dir.path(), first, &line), std::nullopt);
    QVERIFY(first);
    QCOMPARE(line.openBank, package);
    // The spy is made after the first start, so it records only requests handed over by later
    // starts.
    QSignalSpy asked(first.get(), &SingleInstance::activationRequested);

    // A later start in the package's folder, naming it as a terminal does.
    const QString here = QDir::currentPath();
    // The guard puts the current folder back even if a check returns early; a changed folder would
    // otherwise reach every later slot.
    const auto back = qScopeGuard([&] { QDir::setCurrent(here); });
    QVERIFY(QDir::setCurrent(folder));
    // The package is named relatively, as in a terminal opened in its folder, so requestFor must
    // make it absolute while that folder is current.
    const QStringList request = launch::requestFor(launch::parse({QStringLiteral("数学组 2026.tkb")}));
    // The original folder is current again before the handover, so the running copy cannot be
    // resolving the name against the package's folder.
    QVERIFY(QDir::setCurrent(here));
    const QString key = SingleInstance::keyFor(dir.path(), SingleInstance::currentUser());
    QCOMPARE(claimBeside(key, request), SingleInstance::Outcome::HandedOver);
    QTRY_COMPARE(asked.size(), 1);
    // The request is just the absolute path, and parsing it again yields the same package to open.
    QCOMPARE(asked.at(0).at(0).toStringList(), QStringList{package});
    QCOMPARE(launch::parse(asked.at(0).at(0).toStringList()).openBank, package);
}

void TestLaunch::unopenablePackageIsRefused_data()
{
    QTest::addColumn<QString>("kind");
    // cause is the reason text that follows the package's path in the box.
    QTest::addColumn<QString>("cause");
    QTest::newRow("missing") << "missing"
                             << "找不到文件或文件夹";
    QTest::newRow("a folder") << "folder"
                              << "不是普通文件";
}

// Told at once, in a box as well, before any data folder is made or a
// running copy asked: nothing starts for a package that is not there.
void TestLaunch::unopenablePackageIsRefused()
{
    QFETCH(QString, kind);
    QFETCH(QString, cause);
    QTemporaryDir dir;
    const QString package = dir.filePath(QStringLiteral("数学组.tkb"));
    // In the folder row, a folder takes the package's name; in the missing row, nothing is made at
    // that path.
    if (kind == QLatin1String("folder"))
        QVERIFY(QDir().mkpath(package));
    const QString data = dir.filePath(QStringLiteral("题库"));
    // Scripted dialogs record messages instead of showing them. They are switched off again before
    // any check, because a failing QCOMPARE returns at once and would leave them on for later
    // slots.
    dialogs::setScripted(true);
    dialogs::clearShownMessages();
    std::unique_ptr<SingleInstance> instance;
    const auto code =
        launch::settle({QStringLiteral("tarvin"), QStringLiteral("--data-dir"), data, package}, dir.path(), instance);
    dialogs::setScripted(false);
    // Exit code 1, no instance and no data folder: the package is checked before any folder is
    // made or a running copy asked.
    QCOMPARE(code, std::optional<int>(1));
    QVERIFY(!instance);
    QVERIFY(!QFileInfo::exists(data));
    const QList<dialogs::ShownMessage> shown = dialogs::shownMessages();
    QCOMPARE(shown.size(), 1);
    // The path in the message uses native separators.
    QCOMPARE(shown[0].text, QStringLiteral("无法打开题库包“%1”：%2。").arg(QDir::toNativeSeparators(package), cause));
    QCOMPARE(shown[0].style, int(dialogs::StyleWarning));
}

void TestLaunch::links_data()
{
    // What an opener hands over as the program's arguments; subject null: refused.
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("draw");
    QTest::addColumn<QString>("subject");
    QTest::addColumn<bool>("floatButton");
    const QString refused;
    // last is empty but not null. links() tells the two apart with isNull, so a refused row and a
    // row with no subject differ in exactly that.
    const QString last = QStringLiteral(""); // no subject named: for a draw, the subject shown last
    QTest::newRow("encoded") << QStringList{"tarvin://draw/%E6%95%B0%E5%AD%A6"} << true << "数学" << false;
    QTest::newRow("encoded, small letters")
        << QStringList{"tarvin://draw/%e6%95%b0%e5%ad%a6"} << true << "数学" << false;
    QTest::newRow("decoded") << QStringList{"tarvin://draw/数学"} << true << "数学" << false;
    QTest::newRow("decoded with a space") << QStringList{"tarvin://draw/高一 数学"} << true << "高一 数学" << false;
    QTest::newRow("partly encoded") << QStringList{"tarvin://draw/高一%20数学"} << true << "高一 数学" << false;
    // Encoded slash and percent stay part of the subject: 100%25%2F物理 gives 100%/物理.
    QTest::newRow("encoded percent and slash")
        << QStringList{"tarvin://draw/100%25%2F物理"} << true << "100%/物理" << false;
    QTest::newRow("scheme and host in capitals") << QStringList{"TARVIN://Draw/数学"} << true << "数学" << false;
    // One trailing slash after the subject is ignored.
    QTest::newRow("trailing slash") << QStringList{"tarvin://draw/数学/"} << true << "数学" << false;
    QTest::newRow("no subject") << QStringList{"tarvin://draw"} << true << last << false;
    QTest::newRow("no subject, trailing slash") << QStringList{"tarvin://draw/"} << true << last << false;
    // The float host takes no subject, with or without a trailing slash, and in any case.
    QTest::newRow("button") << QStringList{"tarvin://float"} << false << last << true;
    QTest::newRow("button, trailing slash") << QStringList{"Tarvin://FLOAT/"} << false << last << true;

    // Only the draw and float hosts are accepted; every row from here on is refused.
    QTest::newRow("unknown host") << QStringList{"tarvin://import/a.mdb"} << false << refused << false;
    QTest::newRow("no host") << QStringList{"tarvin:///数学"} << false << refused << false;
    QTest::newRow("scheme alone") << QStringList{"tarvin:"} << false << refused << false;
    QTest::newRow("no slashes") << QStringList{"tarvin:draw/数学"} << false << refused << false;
    QTest::newRow("host with a port") << QStringList{"tarvin://draw:80/数学"} << false << refused << false;
    QTest::newRow("button with a path") << QStringList{"tarvin://float/数学"} << false << refused << false;
    // A query or fragment refuses the link outright, so a link cannot carry an option such as a
    // data folder.
    QTest::newRow("query") << QStringList{"tarvin://draw/数学?data-dir=/tmp"} << false << refused << false;
    QTest::newRow("fragment") << QStringList{"tarvin://draw/数学#1"} << false << refused << false;
    // Malformed escapes, bytes that are not valid UTF-8, an encoded surrogate, and control
    // characters (encoded or not) each refuse the whole link rather than being repaired.
    QTest::newRow("escape cut short") << QStringList{"tarvin://draw/%E6%9"} << false << refused << false;
    QTest::newRow("escape not hex") << QStringList{"tarvin://draw/%G0"} << false << refused << false;
    QTest::newRow("lone percent") << QStringList{"tarvin://draw/100%"} << false << refused << false;
    QTest::newRow("not UTF-8") << QStringList{"tarvin://draw/%CA%FD%D1%A7"} << false << refused << false;
    QTest::newRow("character cut short") << QStringList{"tarvin://draw/%E6%95"} << false << refused << false;
    QTest::newRow("encoded surrogate") << QStringList{"tarvin://draw/%ED%A0%80"} << false << refused << false;
    QTest::newRow("encoded line end") << QStringList{"tarvin://draw/数学%0A"} << false << refused << false;
    QTest::newRow("control character") << QStringList{"tarvin://draw/数\t学"} << false << refused << false;
    // An opener hands a link as one word; more words mean the link was split
    // (by a quote in it) or typed with options, which a link may not carry.
    QTest::newRow("link and option") << QStringList{"tarvin://draw/数学", "--data-dir", "/tmp/x"} << false << refused
                                     << false;
    // A word that looks like a Qt option after a link refuses it as well, so a split link cannot
    // reach Qt's own parsing.
    QTest::newRow("link split into Qt's option")
        << QStringList{"tarvin://draw/x", "-platformpluginpath", "/tmp/x"} << false << refused << false;
    // A link is accepted only as the sole word: after an option, beside another link, or beside a
    // package, it is refused.
    QTest::newRow("option and link") << QStringList{"--draw", "tarvin://draw/数学"} << false << refused << false;
    QTest::newRow("two links") << QStringList{"tarvin://float", "tarvin://draw"} << false << refused << false;
    QTest::newRow("link and package") << QStringList{"tarvin://draw/数学", "数学.tkb"} << false << refused << false;
}

// Parses each row and checks that the line records the link, then the action, the draw, its
// subject and the button. An accepted link is parsed again as handed over to the running copy.
void TestLaunch::links()
{
    QFETCH(QStringList, args);
    QFETCH(bool, draw);
    QFETCH(QString, subject);
    QFETCH(bool, floatButton);
    const CommandLine line = launch::parse(args);
    // The link is kept as all the words joined by single spaces, refused or not, so the box can
    // show what was handed over.
    QCOMPARE(line.link, args.join(QLatin1Char(' ')));
    // A null subject marks a refused row: the action is RefusedLink and nothing else is set, not
    // even a data folder from a following --data-dir.
    if (subject.isNull()) {
        QCOMPARE(line.action, CommandLine::Action::RefusedLink);
        QVERIFY(!line.draw && !line.floatButton);
        QVERIFY(line.dataDir.isEmpty() && line.importAccess.isEmpty());
        return;
    }
    QCOMPARE(line.action, CommandLine::Action::Run);
    QCOMPARE(line.draw, draw);
    QCOMPARE(line.drawSubject, subject);
    QCOMPARE(line.floatButton, floatButton);
    // An accepted link must keep its meaning on the trip to the running copy.
    const CommandLine handedOver = launch::parse(launch::requestFor(line));
    QCOMPARE(handedOver.action, CommandLine::Action::Run);
    QCOMPARE(handedOver.draw, draw);
    QCOMPARE(handedOver.drawSubject, subject);
    QCOMPARE(handedOver.floatButton, floatButton);
}

void TestLaunch::refusedLinkIsShown_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("shown");
    QTest::newRow("query") << "tarvin://draw/数学?x=1"
                           << "tarvin://draw/数学?x=1";
    // The line end is shown as the replacement character U+FFFD, so the link keeps to one line of
    // the box.
    QTest::newRow("control character") << "tarvin://draw/数\n学"
                                       << "tarvin://draw/数\uFFFD学";
    const QString subject = QStringLiteral("数学") + QString(2000, QLatin1Char('x')) + QStringLiteral("末尾");
    // Expected shape: the link's first 150 characters (the 16-character prefix plus 134 of the
    // subject), an ellipsis, then its last 40. That is 191 characters out of 2020.
    QTest::newRow("very long") << "tarvin://import/" + subject
                               << "tarvin://import/" + subject.left(150 - 16) + u'…' + subject.right(40);
}

// Refused before anything else: no data folder, no running copy asked.
void TestLaunch::refusedLinkIsShown()
{
    QFETCH(QString, link);
    QFETCH(QString, shown);
    QTemporaryDir dir;
    dialogs::setScripted(true);
    dialogs::clearShownMessages();
    std::unique_ptr<SingleInstance> instance;
    // dir.path() serves as the program's folder; its empty listing afterwards shows that nothing
    // was written there.
    const auto code = launch::settle({QStringLiteral("tarvin"), link}, dir.path(), instance);
    dialogs::setScripted(false);
    // A refused link ends with code 2, the code settleRefusesStrayArguments also gets, and with
    // one warning box.
    QCOMPARE(code, std::optional<int>(2));
    QVERIFY(!instance);
    QCOMPARE(filesUnder(dir.path()), QStringList());
    const QList<dialogs::ShownMessage> shownMessages = dialogs::shownMessages();
    QCOMPARE(shownMessages.size(), 1);
    QCOMPARE(shownMessages[0].text,
             QStringLiteral("无法识别的链接：\n%1\n课堂抽题的链接只能是 tarvin://draw/科目名称、tarvin://draw 或 "
                            "tarvin://float。")
                 .arg(shown));
    QCOMPARE(shownMessages[0].style, int(dialogs::StyleWarning));
}

// A link's start is the first copy, taking the button with it, or hands its
// request to the copy that runs; a refused one hands over nothing.
void TestLaunch::linkAtStartAndHandedOver()
{
    QTemporaryDir dir;
    TestRun run(false);
    std::unique_ptr<SingleInstance> first;
    CommandLine line;
    QCOMPARE(launch::settle({QStringLiteral("tarvin"), QStringLiteral("tarvin://float")}, dir.path(), first, &line),
             std::nullopt);
    QVERIFY(first);
    QVERIFY(line.floatButton && !line.draw);
    QSignalSpy asked(first.get(), &SingleInstance::activationRequested);

    // A refused link from a second start is turned away by settle with code 2 before it reaches
    // the running copy, so the spy sees nothing of it.
    std::unique_ptr<SingleInstance> refused;
    QCOMPARE(launch::settle({QStringLiteral("tarvin"), QStringLiteral("tarvin://float?x")}, dir.path(), refused),
             std::optional<int>(2));
    const QString key = SingleInstance::keyFor(dir.path(), SingleInstance::currentUser());
    // Both links are handed over from a thread while this thread answers. A trailing slash and an
    // encoded subject must not change what arrives.
    for (const QString& link : {QStringLiteral("tarvin://float/"), QStringLiteral("tarvin://draw/%E6%95%B0%E5%AD%A6")})
        QCOMPARE(claimBeside(key, launch::requestFor(launch::parse({link}))), SingleInstance::Outcome::HandedOver);
    QTRY_COMPARE(asked.size(), 2);
    // The running copy receives the option form, not the links: --float, and --draw=数学 with the
    // subject decoded.
    QCOMPARE(asked.at(0).at(0).toStringList(), QStringList{"--float"});
    QCOMPARE(asked.at(1).at(0).toStringList(), QStringList{"--draw=数学"});
}

void TestLaunch::decide_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("installer");        // the installer's folder
    QTest::addColumn<QString>("installerProblem"); // or why its file gives none
    QTest::addColumn<bool>("hasBank");
    QTest::addColumn<bool>("writable");
    QTest::addColumn<bool>("installed");
    QTest::addColumn<Mode>("mode");
    QTest::addColumn<QString>("dataDir");
    QTest::addColumn<QString>("resourceDir");
    // exe is the executable's folder in every row; share is where an installed program keeps its
    // files on this platform.
    const QString exe = QStringLiteral("/opt/t/bin");
#ifdef Q_OS_WIN
    const QString share = exe; // an installed program's files are beside it
#else
    const QString share = QStringLiteral("/opt/t/share/tarvin");
#endif
    const QString user = QStringLiteral("/home/t/.local/share/tarvin");
    const QString none;
    const QString d = QStringLiteral("/mnt/d/课堂抽题题库");
    // Any non-empty text will do here: decide must hand it back unchanged as the problem whenever
    // it yields no folder.
    const QString unreadable = QStringLiteral("无法从“…”读出安装时选定的题库保存位置：它是空的。");
    // The order: the command line, the installer's choice, the bank beside
    // the program, the program not installed and writable, the user's folder.
    QTest::newRow("chosen, installed") << "/media/u/题库/" << none << none << false << false << true << Mode::Chosen
                                       << "/media/u/题库" << share;
    // A folder on the command line beats a bank beside the program, even for a program that is not
    // installed.
    QTest::newRow("chosen wins over a bank")
        << "/media/u" << none << none << true << true << false << Mode::Chosen << "/media/u" << exe;
    // It also beats the installer's choice, readable or not.
    QTest::newRow("chosen wins over the installer's choice")
        << "/media/u" << d << none << false << false << true << Mode::Chosen << "/media/u" << share;
    QTest::newRow("chosen wins over an unreadable choice")
        << "/media/u" << none << unreadable << false << false << true << Mode::Chosen << "/media/u" << share;
    // As with "/media/u/题库/" in the first row, a trailing slash is dropped, so d + "/" comes back
    // as d.
    QTest::newRow("installer's choice") << none << d + "/" << none << false << false << true << Mode::Installer << d
                                        << share;
    QTest::newRow("installer's choice wins over a bank beside")
        << none << d << none << true << true << true << Mode::Installer << d << share;
    // An unreadable choice leaves no data folder even with a writable folder and a bank beside the
    // program: decide falls back neither to portable nor to the user's folder.
    QTest::newRow("unreadable choice: no folder at all")
        << none << none << unreadable << true << true << true << Mode::Installer << none << share;
    // When not installed, a bank beside the program makes it portable even when the folder is
    // read-only; without a bank, only a writable folder is portable.
    QTest::newRow("portable with a bank")
        << none << none << none << true << true << false << Mode::Portable << exe << exe;
    QTest::newRow("portable, read-only, with a bank")
        << none << none << none << true << false << false << Mode::Portable << exe << exe;
    QTest::newRow("portable, writable, no bank")
        << none << none << none << false << true << false << Mode::Portable << exe << exe;
    // An installed program uses the per-user folder, even with a writable executable folder,
    // unless a bank already lies beside it.
    QTest::newRow("installed, even when writable")
        << none << none << none << false << true << true << Mode::User << user << share;
    QTest::newRow("installed, read-only")
        << none << none << none << false << false << true << Mode::User << user << share;
    // A bank beside an installed program makes that folder the data folder, while resources still
    // come from the install.
    QTest::newRow("bank beside an installed program")
        << none << none << none << true << false << true << Mode::Portable << exe << share;
    // Not installed, not writable and no bank: the per-user folder, with resources beside the
    // executable.
    QTest::newRow("unwritable folder, not installed")
        << none << none << none << false << false << false << Mode::User << user << exe;
}

void TestLaunch::decide()
{
    QFETCH(QString, chosen);
    QFETCH(QString, installer);
    QFETCH(QString, installerProblem);
    QFETCH(bool, hasBank);
    QFETCH(bool, writable);
    QFETCH(bool, installed);
    QFETCH(Mode, mode);
    QFETCH(QString, dataDir);
    QFETCH(QString, resourceDir);
    // The facts are filled in by hand with fixed paths, so decide is tested without touching the
    // file system.
    datafolder::Facts facts;
    facts.chosen = chosen;
    facts.installerChoice = installer;
    facts.installerChoiceProblem = installerProblem;
    facts.exeDir = QStringLiteral("/opt/t/bin");
    facts.exeDirHasBank = hasBank;
    facts.exeDirWritable = writable;
    facts.installed = installed;
    facts.userDataDir = QStringLiteral("/home/t/.local/share/tarvin");
    const datafolder::Decision d = datafolder::decide(facts);
    QCOMPARE(d.mode, mode);
    QCOMPARE(d.dataDir, dataDir);
    QCOMPARE(d.resourceDir, resourceDir);
    // No folder is decided only for a choice that cannot be read, which is
    // then the cause that prepare gives.
    QCOMPARE(d.problem, dataDir.isEmpty() ? installerProblem : QString());
    if (dataDir.isEmpty()) {
        QString error;
        // prepare refuses a decision without a folder, and its error is the decision's problem
        // word for word.
        QVERIFY(!datafolder::prepare(d, &error));
        QCOMPARE(error, installerProblem);
    }
}

void TestLaunch::readFacts()
{
    QTemporaryDir root;
    makeInstalledLayout(root.path());
    const QString bin = root.filePath(QStringLiteral("usr/bin"));
    // installed follows from the files makeInstalledLayout wrote, and no bank lies beside usr/bin.
    datafolder::Facts facts = datafolder::readFacts(bin, QString());
    QVERIFY(facts.installed);
    QVERIFY(!facts.exeDirHasBank);
    QVERIFY(!facts.userDataDir.isEmpty());
    QVERIFY(!facts.homeUnknown);
#if defined(Q_OS_UNIX)
    {
        // Scoped so that HOME is back before the build-folder part below. Without HOME, the facts
        // flag the home folder as unknown instead of failing.
        const Environment noHome{{"HOME", QString()}};
        QVERIFY(datafolder::readFacts(bin, QString()).homeUnknown);
    }
#endif

    // A build folder: the files sit beside the executable, not in an install's place.
    QVERIFY(writeFile(root.filePath(QStringLiteral("build/guide.html"))));
    // A tiku.mdb beside the executable is what counts as a bank there; a single byte is enough
    // here.
    QVERIFY(writeFile(root.filePath(QStringLiteral("build/tiku.mdb"))));
    facts = datafolder::readFacts(root.filePath(QStringLiteral("build")), QString());
    QVERIFY(!facts.installed);
    QVERIFY(facts.exeDirHasBank);
    // The temporary folder is writable, which makes this the portable case of decide_data.
    QVERIFY(facts.exeDirWritable);
}

void TestLaunch::installerChoice_data()
{
    QTest::addColumn<QByteArray>("bytes"); // <root> stands for the test's folder
    QTest::addColumn<QString>("kind");     // what lies at the file's name
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("cause");
    const QString folder = QStringLiteral("<root>/D/课堂抽题题库");
    const QString line = QStringLiteral("<root>/D/课堂抽题题库\r\n");
    // The UTF-16 bytes come straight from QString's storage in this machine's byte order, and a
    // row adds the mark in front.
    const QByteArray utf16(reinterpret_cast<const char*>(line.utf16()), line.size() * 2);
    const QString none;
    QTest::newRow("none") << QByteArray() << "none" << none << none;
    // A UTF-16 mark, the folder and a CRLF line end.
    QTest::newRow("UTF-16, as the installer writes it") << "\xFF\xFE" + utf16 << "file" << folder << none;
    // A UTF-8 mark, blank and space-only lines before the folder, and spaces around it are all
    // skipped.
    QTest::newRow("UTF-8 with a mark, blank lines first") << "\xEF\xBB\xBF\r\n  \r\n " + folder.toUtf8() + " \r\n"
                                                          << "file" << folder << none;
    QTest::newRow("UTF-8, no end of line") << folder.toUtf8() << "file" << folder << none;
    // A file with no usable line gives no folder and a cause; the next row, with only whitespace
    // after the mark, gives the same cause.
    QTest::newRow("empty") << QByteArray() << "file" << none << "它是空的。";
    QTest::newRow("blank lines") << QByteArray("\xFF\xFE\r\0\n\0 \0", 8) << "file" << none << "它是空的。";
    // A relative folder is refused: the installer's choice must be a full path.
    QTest::newRow("relative") << QByteArray("课堂抽题题库\r\n") << "file" << none
                              << "其中的“课堂抽题题库”不是完整的路径。";
    // A folder, or on Unix a FIFO, at the file's name is refused as not a regular file, with no
    // attempt to read it.
    QTest::newRow("a folder by that name") << QByteArray() << "folder" << none << "不是普通文件。";
#if defined(Q_OS_UNIX)
    QTest::newRow("a pipe by that name") << QByteArray() << "pipe" << none << "不是普通文件。";
#endif
}

void TestLaunch::installerChoice()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, kind);
    QFETCH(QString, folder);
    QFETCH(QString, cause);
    QTemporaryDir root;
    // root serves as the program's folder, and installerChoiceFile gives where the program looks
    // for the installer's file relative to it.
    const QString file = datafolder::installerChoiceFile(root.path());
    if (kind == QLatin1String("file")) {
        QByteArray content = bytes;
        // In UTF-16 the placeholder's bytes are interleaved with zeros, so a byte replace would
        // miss them. The text is decoded, the placeholder replaced, and the result encoded again
        // behind the mark.
        if (bytes.startsWith("\xFF\xFE")) {
            const QString text = QStringDecoder(QStringConverter::Utf16LE)(bytes.mid(2));
            const QString placed = QString(text).replace(QStringLiteral("<root>"), root.path());
            content = "\xFF\xFE" + QByteArray(reinterpret_cast<const char*>(placed.utf16()), placed.size() * 2);
        } else {
            // UTF-8 rows hold the placeholder as plain bytes, so a byte replace is enough.
            content.replace("<root>", root.path().toUtf8());
        }
        QVERIFY(writeFile(file, content));
    } else if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(file));
    }
#if defined(Q_OS_UNIX)
    else if (kind == QLatin1String("pipe")) {
        // A FIFO: opening one for reading blocks until a writer appears, so the reader has to
        // refuse it by its type before opening it.
        QCOMPARE(mkfifo(QFile::encodeName(file).constData(), 0600), 0);
    }
#endif

    datafolder::Facts facts;
    // Only the installer fields of facts are filled. The folder must match with <root> replaced,
    // and the problem with the file's path in native form.
    datafolder::readInstallerChoice(root.path(), facts);
    QCOMPARE(facts.installerChoice, QString(folder).replace(QStringLiteral("<root>"), root.path()));
    // The full problem puts the cause between the file's path and the advice to run the installer
    // again; an empty cause means no problem at all.
    QCOMPARE(facts.installerChoiceProblem, cause.isEmpty() ? QString()
                                                           : QStringLiteral("无法从“%1”读出安装时选定的题库保存位置：%2"
                                                                            "请重新运行安装程序，选好题库保存位置。")
                                                                 .arg(QDir::toNativeSeparators(file), cause));
}

void TestLaunch::installerChoiceAtStart()
{
    QTemporaryDir root;
    makeInstalledLayout(root.path());
    const QString bin = root.filePath(QStringLiteral("usr/bin"));
    const QString chosen = root.filePath(QStringLiteral("D/课堂抽题题库"));
    const QString userData = root.filePath(QStringLiteral("home-data"));
    // The per-user folder is moved under root, so the test can show that nothing was made there.
    const Environment environment{{"XDG_DATA_HOME", userData}};
    const QString file = datafolder::installerChoiceFile(bin);
    // The choice is written with native separators and a CRLF, in UTF-8 without a mark.
    QVERIFY(writeFile(file, QDir::toNativeSeparators(chosen).toUtf8() + "\r\n"));
    TestRun run(false);
    std::unique_ptr<SingleInstance> instance;

    // The bank goes where the installer was told, never to the user's folder.
    QCOMPARE(launch::settle({QStringLiteral("tarvin")}, bin, instance), std::nullopt);
    // Dropping the instance frees the single-copy lock, so the next settle on the same folder can
    // be the first again.
    instance.reset();
    // runDir is kept with native separators and a trailing separator.
    QCOMPARE(appState().runDir, QDir::toNativeSeparators(chosen) + QDir::separator());
    // Only the background and the sample bank are copied into the chosen folder; guide.html stays
    // with the install.
    QCOMPARE(filesUnder(chosen), (QStringList{"main.jpg", "示例题库/示例01.jpg"}));
    QVERIFY(!QFileInfo::exists(userData));

    // A choice that cannot be read ends the start with the cause, and makes
    // no folder anywhere; --data-dir still works.
    QVERIFY(QDir(chosen).removeRecursively());
    // The chosen folder is removed first, so its absence afterwards shows that the failed start
    // made nothing. An empty file is one of installerChoice's unreadable cases.
    QVERIFY(writeFile(file, ""));
    const QStringList before = filesUnder(root.path());
    dialogs::clearShownMessages();
    // With the choice unreadable and no folder named, settle ends the start with 1 and no
    // instance.
    QCOMPARE(launch::settle({QStringLiteral("tarvin")}, bin, instance), std::optional<int>(1));
    QVERIFY(!instance);
    QCOMPARE(filesUnder(root.path()), before);
    QVERIFY(!QFileInfo::exists(chosen) && !QFileInfo::exists(userData));
    QCOMPARE(dialogs::shownMessages().size(), 1);
    // The box opens with the database-connection headline, followed by the problem naming the
    // installer's file.
    QVERIFY(dialogs::shownMessages()[0].text.startsWith(
        QStringLiteral("数据库连接失败！\n无法从“%1”读出").arg(QDir::toNativeSeparators(file))));
    // A folder on the command line still wins over the unreadable choice, as decide_data's row
    // says.
    const QString other = root.filePath(QStringLiteral("other"));
    QCOMPARE(launch::settle({QStringLiteral("tarvin"), QStringLiteral("--data-dir"), other}, bin, instance),
             std::nullopt);
    instance.reset();
    QCOMPARE(appState().runDir, QDir::toNativeSeparators(other) + QDir::separator());
}

void TestLaunch::firstStartInFreshFolder()
{
    QTemporaryDir root;
    makeInstalledLayout(root.path());
    const QString bin = root.filePath(QStringLiteral("usr/bin"));
    // shipped is the install as it stands, used at the end to show the start wrote nothing beside
    // the program.
    const QStringList shipped = filesUnder(root.path());
    // A per-user decision is made by hand, with its data folder under root, so it can be inspected
    // and is removed with root.
    datafolder::Decision d;
    d.mode = Mode::User;
    d.dataDir = root.filePath(QStringLiteral("home/.local/share/tarvin"));
    d.resourceDir = datafolder::installedResourceDir(bin);

    QString error;
    // prepare makes the folder and copies the background and the sample bank into it, and nothing
    // else of the install.
    QVERIFY(datafolder::prepare(d, &error));
    QCOMPARE(filesUnder(d.dataDir), (QStringList{"main.jpg", "示例题库/示例01.jpg"}));

    // The bank is written where the defaults resolve, and nothing beside the program.
    {
        // Only what the block makes depends on it: the window's start-up writes into the folders
        // set here, and window and run end with the block, before the checks below.
        TestRun run(false); // scripted message boxes; its own folder goes unused
        setRunDirectory(d.dataDir);
        setResourceDirectory(d.resourceDir);
        // The session database path follows the run directory just set, so the window's start-up
        // creates tiku.mdb in the new folder.
        db::setSessionPath(appState().dbPath);
        MainWindow window;
        window.startUp();
    }
    QVERIFY(QFile::exists(d.dataDir + QStringLiteral("/tiku.mdb")));
    // The configured background resolves to a file that exists.
    QVERIFY(QFile::exists(picture::resolve(appState().config.imageaddr)));
    QCOMPARE(appState().resourceDir, QDir::toNativeSeparators(d.resourceDir) + QDir::separator());
    QStringList now = filesUnder(root.path());
    // Everything under home/ belongs to the data folder; the rest of root must be exactly what was
    // shipped.
    now.removeIf([](const QString& f) { return f.startsWith(QLatin1String("home/")); });
    QCOMPARE(now, shipped);

    // A later start leaves the teacher's own files alone, even a changed background.
    QVERIFY(writeFile(d.dataDir + QStringLiteral("/main.jpg"), "mine"));
    // The background is changed and the sample deleted. A second prepare must neither overwrite
    // the one nor bring back the other.
    QFile::remove(d.dataDir + QStringLiteral("/示例题库/示例01.jpg"));
    QVERIFY(datafolder::prepare(d, &error));
    QFile background(d.dataDir + QStringLiteral("/main.jpg"));
    QVERIFY(background.open(QIODevice::ReadOnly));
    QCOMPARE(background.readAll(), QByteArray("mine"));
    QVERIFY(!QFile::exists(d.dataDir + QStringLiteral("/示例题库/示例01.jpg")));
}

void TestLaunch::folderThatCannotBeMade_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("homeUnknown");
    QTest::addColumn<QString>("cause"); // <root> stands for the test's folder
    // The cause names the file standing in the path; a file at the folder's own path gets the same
    // cause.
    QTest::newRow("under a file") << "a-file/题库" << false << "“<root>/a-file”是一个文件，不是文件夹。";
    QTest::newRow("a file itself") << "a-file" << false << "“<root>/a-file”是一个文件，不是文件夹。";
    // locked is set below to read and execute for its owner only, so no folder can be made in it.
    QTest::newRow("in a folder that refuses") << "locked/题库" << false << "没有在“<root>/locked”中新建文件夹的权限。";
    // With the home unknown, the cause is the missing HOME variable, even though a file also
    // stands in the path.
    QTest::newRow("no home folder") << "a-file/.local/share/tarvin" << true
                                    << "找不到本用户的主文件夹：环境变量 HOME 没有设置。";
}

void TestLaunch::folderThatCannotBeMade()
{
    QFETCH(QString, folder);
    QFETCH(bool, homeUnknown);
    QFETCH(QString, cause);
    QTemporaryDir root;
    QVERIFY(writeFile(root.filePath(QStringLiteral("a-file"))));
    const QString locked = root.filePath(QStringLiteral("locked"));
    QVERIFY(QDir().mkpath(locked));
    // Root writes anywhere, but not into an immutable folder.
    QVERIFY(QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner));
    // locked was set to read and execute for its owner only above. setImmutable's result is kept
    // so the guard clears the flag only where it was set, and the temporary folder can then be
    // removed.
    const bool immutable = setImmutable(locked, true);
    const auto release = qScopeGuard([&] {
        if (immutable)
            setImmutable(locked, false);
    });
    // If the probe folder can be made, this user can write into locked anyway, and the row would
    // test nothing.
    if (folder.startsWith(QLatin1String("locked")) && QDir().mkdir(locked + QStringLiteral("/probe")))
        QSKIP("this user can write into any folder here (under Wine: it keeps no folder from anyone)");

    datafolder::Decision d;
    // Mode::Chosen for the command-line rows; the no-home row is a per-user decision with
    // homeUnknown set.
    d.mode = homeUnknown ? Mode::User : Mode::Chosen;
    d.dataDir = root.filePath(folder);
    d.resourceDir = root.path();
    d.homeUnknown = homeUnknown;
    QString error;
    QVERIFY(!datafolder::prepare(d, &error));
    // The error is a fixed sentence naming the folder, followed by the cause, both with native
    // separators.
    const QString expected = QStringLiteral("无法创建数据文件夹“%1”。").arg(QDir::toNativeSeparators(d.dataDir)) +
                             QDir::toNativeSeparators(QString(cause).replace(QStringLiteral("<root>"), root.path()));
    QCOMPARE(error, expected);
    // A missing home cannot come from --data-dir, so that row stops here.
    if (homeUnknown)
        return;

    // Named on the command line: the start ends, in a box as well as on the terminal.
    dialogs::setScripted(true);
    // root.path() serves as the program's folder, but the folder on the command line decides, and
    // failing to make it ends the start.
    dialogs::clearShownMessages();
    std::unique_ptr<SingleInstance> instance;
    const auto code =
        launch::settle({QStringLiteral("tarvin"), QStringLiteral("--data-dir"), d.dataDir}, root.path(), instance);
    dialogs::setScripted(false);
    QCOMPARE(code, std::optional<int>(1));
    QVERIFY(!instance);
    QCOMPARE(dialogs::shownMessages().size(), 1);
    // The box puts the database-connection headline before the same error.
    QCOMPARE(dialogs::shownMessages()[0].text, QStringLiteral("数据库连接失败！\n") + expected);
    QCOMPARE(dialogs::shownMessages()[0].style, int(dialogs::StyleWarning));
}

void TestLaunch::userFolderThatCannotBeMade()
{
#if defined(Q_OS_UNIX)
    // The per-user folder failing still opens the window, whose box says why.
    QTemporaryDir root;
    // Checks that a failing per-user folder does not stop the start, and that the window's
    // start-up then shows why it failed.
    makeInstalledLayout(root.path());
    QVERIFY(writeFile(root.filePath(QStringLiteral("a-file"))));
    // XDG_DATA_HOME pointing at a file makes the per-user folder impossible to create.
    const Environment environment{{"XDG_DATA_HOME", root.filePath(QStringLiteral("a-file"))}};
    TestRun run(false);
    std::unique_ptr<SingleInstance> instance;
    // Unlike a chosen folder, a per-user folder that cannot be made does not end the start, and
    // settle returns no exit code.
    QCOMPARE(launch::settle({QStringLiteral("tarvin")}, root.filePath(QStringLiteral("usr/bin")), instance),
             std::nullopt);
    {
        // The box comes from the window's start-up, not from settle.
        MainWindow window;
        window.startUp();
    }
    // appState is shared by every slot, so the problem is cleared before the checks, which could
    // otherwise return early and leave it set for the next slot.
    appState().dataFolderProblem.clear();
    QCOMPARE(dialogs::shownMessages().size(), 1);
    // The folder named is tarvin under the file, and the cause is the file in the way.
    QCOMPARE(
        dialogs::shownMessages()[0].text,
        QStringLiteral("数据库连接失败！\n无法创建数据文件夹“%1/a-file/tarvin”。“%1/a-file”是一个文件，不是文件夹。")
            .arg(root.path()));
#else
    QSKIP("the per-user folder is moved with XDG_DATA_HOME");
#endif
}

void TestLaunch::movedFolder()
{
    // A bank with one picture stored relative to its folder and one outside it.
    QTemporaryDir root;
    // Checks that pictures stored relative to the data folder follow it when the folder moves,
    // while a picture stored as an absolute path keeps pointing where it was.
    const QString before = root.filePath(QStringLiteral("旧/题库"));
    const QString outside = root.filePath(QStringLiteral("别处/数学01.jpg"));
    QVERIFY(writeFile(before + QStringLiteral("/语文/语文01.jpg")));
    QVERIFY(writeFile(outside));
    // With before as the run directory, a picture inside it is stored relative to it, and one
    // outside as an absolute path.
    setRunDirectory(before);
    const QString relative = picture::storedPath(before + QStringLiteral("/语文/语文01.jpg"));
    const QString absolute = picture::storedPath(outside);
    QVERIFY(QDir::isRelativePath(QDir::fromNativeSeparators(relative)));

    const QString after = root.filePath(QStringLiteral("新位置"));
    // The whole folder moves, and the stored paths are not rewritten.
    QVERIFY(QDir().rename(before, after));
    std::unique_ptr<SingleInstance> instance;
    // Naming the new folder on the command line makes it the run directory for resolving.
    QCOMPARE(launch::settle({QStringLiteral("tarvin"), QStringLiteral("--data-dir"), after}, root.path(), instance),
             std::nullopt);
    // The relative path now resolves under the new place, while the absolute one still points
    // outside.
    QCOMPARE(picture::resolve(relative), after + QStringLiteral("/语文/语文01.jpg"));
    QVERIFY(QFile::exists(picture::resolve(relative)));
    QCOMPARE(picture::resolve(absolute), outside);
}

void TestLaunch::keyFor()
{
    QTemporaryDir root;
    const QString dir = root.path();
    // The user is any string here; keys only have to differ when the folder or the user does.
    const QString key = SingleInstance::keyFor(dir, QStringLiteral("1000"));
    // A trailing slash and "x/.." come to the same key, and x need not exist for that.
    QCOMPARE(SingleInstance::keyFor(dir + QStringLiteral("/"), QStringLiteral("1000")), key);
    QCOMPARE(SingleInstance::keyFor(dir + QStringLiteral("/x/.."), QStringLiteral("1000")), key);
    // Another user, or another folder, gives another key.
    QVERIFY(SingleInstance::keyFor(dir, QStringLiteral("1001")) != key);
    QVERIFY(SingleInstance::keyFor(dir + QStringLiteral("/other"), QStringLiteral("1000")) != key);
}

void TestLaunch::secondStartHandsOver()
{
    QTemporaryDir dir;
    const QString key = SingleInstance::keyFor(dir.path(), QStringLiteral("launch-test"));
    SingleInstance first(key);
    QCOMPARE(first.claim(), SingleInstance::Outcome::First);
    // The spy sees only requests handed over after it is made.
    QSignalSpy asked(&first, &SingleInstance::activationRequested);

    QCOMPARE(claimBeside(key), SingleInstance::Outcome::HandedOver);
    // QTRY_COMPARE keeps the event loop running until the signal arrives or its timeout passes.
    QTRY_COMPARE(asked.size(), 1);

    // Another folder (or another user) is another running copy.
    SingleInstance elsewhere(SingleInstance::keyFor(dir.filePath(QStringLiteral("x")), QStringLiteral("launch-test")));
    // first still holds its own key, yet elsewhere becomes First too: each key has a lock of its
    // own.
    QCOMPARE(elsewhere.claim(), SingleInstance::Outcome::First);
}

void TestLaunch::requestTravelsWithTheCall_data()
{
    QTest::addColumn<QStringList>("request");
    // An empty request only brings the running copy to the front.
    QTest::newRow("to the front") << QStringList();
    // "--draw=" asks for a draw naming no subject.
    QTest::newRow("draw") << QStringList{"--draw="};
    QTest::newRow("subject") << QStringList{"--draw=数学"};
    // Spaces, line ends and escapes in a name must not end or split the call.
    QTest::newRow("awkward subject") << QStringList{"--draw=高一 数学\n%0A 100%"};
    // Two options travel as two list elements and arrive in the same order.
    QTest::newRow("button and draw") << QStringList{"--draw=数学", "--float"};
}

void TestLaunch::requestTravelsWithTheCall()
{
    QFETCH(QStringList, request);
    QTemporaryDir dir;
    const QString key = SingleInstance::keyFor(dir.path(), QStringLiteral("launch-request"));
    SingleInstance first(key);
    QCOMPARE(first.claim(), SingleInstance::Outcome::First);
    QSignalSpy asked(&first, &SingleInstance::activationRequested);

    QCOMPARE(claimBeside(key, request), SingleInstance::Outcome::HandedOver);
    QTRY_COMPARE(asked.size(), 1);
    // The signal carries exactly what the later start set, element for element.
    QCOMPARE(asked.at(0).at(0).toStringList(), request);
}

void TestLaunch::stalledCallerHoldsUpNobody()
{
    QTemporaryDir dir;
    const QString key = SingleInstance::keyFor(dir.path(), QStringLiteral("launch-stalled"));
    SingleInstance first(key);
    QCOMPARE(first.claim(), SingleInstance::Outcome::First);
    QSignalSpy asked(&first, &SingleInstance::activationRequested);

    // The StalledCaller connects with a partial draw request that ends inside an escape.
    StalledCaller stalled(key, QByteArrayLiteral("--draw=%E6%95"));
    QVERIFY(stalled.isConnected());
    // A start coming after it is still handed over within kPatientMs, so the stalled connection
    // does not block the running copy.
    QCOMPARE(claimBeside(key, {QStringLiteral("--draw=语文")}), SingleInstance::Outcome::HandedOver);
    // The later start's request is the first signal, arriving before the stalled one is given up.
    QTRY_VERIFY(!asked.isEmpty());
    QCOMPARE(asked.at(0).at(0).toStringList(), QStringList{QStringLiteral("--draw=语文")});
    // The stalled one is given up on and taken as a plain call, never as
    // the half of a draw it sent.
    QTRY_COMPARE_WITH_TIMEOUT(asked.size(), 2, SingleInstance::kCallWaitMs * 5);
    // Five times kCallWaitMs was allowed above, for loaded machines. The second signal carries an
    // empty list.
    QCOMPARE(asked.at(1).at(0).toStringList(), QStringList());
}

namespace {
// A draw whose call takes callBytes.
QStringList drawOfCallSize(int callBytes)
{
    // around is the encoded size of the bare "--draw=" request. The padding counts on each 'a'
    // adding one byte, so the call comes to callBytes; for kMaxCall the padding is kMaxCall minus
    // around.
    const qsizetype around = SingleInstance::encodeRequest({QStringLiteral("--draw=")}).size();
    return {QStringLiteral("--draw=") + QString(callBytes - around, QLatin1Char('a'))};
}
} // namespace

void TestLaunch::requestOverTheLimitIsRefused_data()
{
    QTest::addColumn<QStringList>("request");
    QTest::addColumn<bool>("fits");
    // The rows at kMaxCall and one byte past it pin the limit to the byte.
    QTest::newRow("a call of the limit") << drawOfCallSize(SingleInstance::kMaxCall) << true;
    QTest::newRow("a byte over it") << drawOfCallSize(SingleInstance::kMaxCall + 1) << false;
    // For this character, the limit falls between 909 and 910 of them after "--draw="; 30,000 is
    // far past it.
    QTest::newRow("909 Chinese characters") << QStringList{"--draw=" + QString(909, QChar(u'数'))} << true;
    QTest::newRow("910 Chinese characters") << QStringList{"--draw=" + QString(910, QChar(u'数'))} << false;
    QTest::newRow("30,000 characters") << QStringList{"--draw=" + QString(30000, QChar(u'数'))} << false;
}

// What fits arrives whole; what does not is refused by the later start itself,
// before it knocks: a holder that only holds the lock would otherwise leave
// it waiting for an answer.
void TestLaunch::requestOverTheLimitIsRefused()
{
    QFETCH(QStringList, request);
    QFETCH(bool, fits);
    // fitsInCall is checked on its own first, then against a real running copy, or a holder that
    // never answers.
    QCOMPARE(SingleInstance::fitsInCall(request), fits);
    QTemporaryDir dir;
    const QString key = SingleInstance::keyFor(dir.path(), QStringLiteral("launch-long"));
    if (fits) {
        SingleInstance first(key);
        QCOMPARE(first.claim(), SingleInstance::Outcome::First);
        QSignalSpy asked(&first, &SingleInstance::activationRequested);
        QCOMPARE(claimBeside(key, request), SingleInstance::Outcome::HandedOver);
        QTRY_COMPARE(asked.size(), 1);
        QCOMPARE(asked.at(0).at(0).toStringList(), request);
    } else {
        // The holder only holds the lock and never answers, so a later start that knocked would
        // wait the full kPatientMs.
        SilentHolder holder(key, SilentHolder::Kind::LockOnly);
        QVERIFY(holder.isReady());
        SingleInstance later(key);
        later.setRequest(request);
        // TooLong comes back without knocking on the holder.
        QCOMPARE(later.claim(kPatientMs), SingleInstance::Outcome::TooLong);
    }
}

// A caller that sends more than the running copy reads (an earlier version
// did) has its send fail once the copy has answered and hung up; the answer
// is still there to be read, and the failure ends nothing (no SIGPIPE).
void TestLaunch::answerIsReadAfterAFailedSend()
{
    QTemporaryDir dir;
    const QString key = SingleInstance::keyFor(dir.path(), QStringLiteral("launch-overlong"));
    SingleInstance first(key);
    QCOMPARE(first.claim(), SingleInstance::Outcome::First);
    QSignalSpy asked(&first, &SingleInstance::activationRequested);

#if defined(Q_OS_UNIX)
    // As a start from a desktop gets it: a broken pipe would end the process.
    std::signal(SIGPIPE, SIG_DFL);
#endif
    // Far more than any system's socket takes in at once.
    const QStringList request{QStringLiteral("--draw=") + QString(4 << 20, QLatin1Char('a'))};
    // The request is 4 << 20 = 4,194,304 characters. With SIGPIPE at its default, a write after
    // the copy hung up would end this whole test process instead of failing one check.
    std::atomic<bool> done = false;
    bool answered = false;
    std::thread later([&] {
        SingleInstance caller(key);
        caller.setRequest(request);
        // knock is used alone, not claim, since the first copy already holds the lock. It returns
        // whether an answer came before the deadline.
        answered = caller.knock(QDeadlineTimer(kPatientMs));
        done = true;
    });
    // As in claimBeside, this thread's events must run for the first copy to read and answer.
    while (!done)
        QTest::qWait(10);
    later.join();
    QVERIFY(answered);
    // The running copy read its limit and took the rest for no request.
    QTRY_COMPARE(asked.size(), 1);
    // The oversized request arrives as an empty list, a plain bring-to-front.
    QCOMPARE(asked.at(0).at(0).toStringList(), QStringList());
}

void TestLaunch::refusedRequestIsShown_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("text");
    // 30,000 characters of one kind, far over the call limit whether given by option or by link.
    const QString subject(30000, QChar(u'数'));
    QTest::newRow("--draw") << QStringList{"--draw", subject}
                            << QStringLiteral("课堂抽题已经在运行，但要抽题的科目名称太长，无法交给它。"
                                              "请检查幻灯片中超链接或动作按钮里 --draw 后面的科目。");
    // The link's text differs from the option's only in where it tells the teacher to look.
    QTest::newRow("link") << QStringList{"tarvin://draw/" + subject}
                          << QStringLiteral("课堂抽题已经在运行，但要抽题的科目名称太长，无法交给它。"
                                            "请检查幻灯片中超链接里 tarvin://draw/ 后面的科目。");
    // LONG: a package whose path, once encoded, is over the limit.
    QTest::newRow("package") << QStringList{"LONG"}
                             << QStringLiteral("课堂抽题已经在运行，但题库包的路径太长，无法交给它。"
                                               "请把题库包移到路径短一些的文件夹（例如桌面）后再打开。");
}

// The data folder is the test's folder, as the program's own folder when
// it is writable: a link carries no --data-dir.
void TestLaunch::refusedRequestIsShown()
{
    QFETCH(QStringList, args);
    QFETCH(QString, text);
    QTemporaryDir dir;
    if (args == QStringList{"LONG"}) {
        // Each character takes nine bytes encoded: about 8,600 bytes in
        // all, in folders of a length every system allows.
        QString path = dir.path();
        // 12 folders of 80 characters make 960 characters, or 8,640 bytes at nine each once
        // encoded. Each folder name is 80 × 3 = 240 bytes in UTF-8.
        for (int i = 0; i < 12; ++i)
            path += u'/' + QString(80, QChar(u'数'));
        path += QStringLiteral("/题库包.tkb");
        // Skipped, not failed, where the file system will not take a path this long.
        if (!writeFile(path))
            QSKIP("this system takes no path that long");
        args = QStringList{path};
    }
    // The lock-only holder makes the data folder look already in use, so settle has to hand over,
    // and finds the request too long.
    SilentHolder holder(SingleInstance::keyFor(dir.path(), SingleInstance::currentUser()),
                        SilentHolder::Kind::LockOnly);
    QVERIFY(holder.isReady());
    dialogs::setScripted(true);
    dialogs::clearShownMessages();
    std::unique_ptr<SingleInstance> instance;
    const auto code = launch::settle(QStringList{QStringLiteral("tarvin")} + args, dir.path(), instance);
    dialogs::setScripted(false);
    // Exit code 1, with one warning box whose text is exactly the row's.
    QCOMPARE(code, std::optional<int>(1));
    const QList<dialogs::ShownMessage> shown = dialogs::shownMessages();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].text, text);
    QCOMPARE(shown[0].style, int(dialogs::StyleWarning));
}

void TestLaunch::staleLockDoesNotBlock()
{
    QTemporaryDir dir;
    const QString key = SingleInstance::keyFor(dir.path(), QStringLiteral("launch-stale"));
    // place is where the lock and the socket go; the lock file is place plus ".lock".
    const QString place = SingleInstance::placeFor(key);

    // A run that holds the lock but never answers (hung, or still starting).
    FirstCopyProcess holder(key, kHoldLockOption);
    // Ready means the other process holds the lock.
    QVERIFY(holder.waitUntilReady());
    {
        SingleInstance during(key);
        // While the holder lives, a claim waits 300 ms and gives NoAnswer rather than becoming a
        // second First.
        QCOMPARE(during.claim(300), SingleInstance::Outcome::NoAnswer);
    }

    // What its crash leaves: the lock file and (where the socket is a file)
    // a socket file, neither held.
    QVERIFY(holder.crash());
    // The lock file is still there after the crash.
    QVERIFY(QFile::exists(place + QStringLiteral(".lock")));
    // A file is also written at place itself, so the new start must get past something already
    // lying where its socket goes.
    QVERIFY(writeFile(place));
    SingleInstance after(key);
    // Neither leftover stops the next start from becoming First within two seconds.
    QCOMPARE(after.claim(2000), SingleInstance::Outcome::First);
    // The new first copy also listens: a later start is handed over to it.
    QCOMPARE(claimBeside(key), SingleInstance::Outcome::HandedOver);
}

void TestLaunch::lockLeftUnderThisProcessIdDoesNotBlock()
{
    QTemporaryDir dir;
    const QString key = SingleInstance::keyFor(dir.path(), QStringLiteral("launch-reused-id"));
    const QString lockPath = SingleInstance::placeFor(key) + QStringLiteral(".lock");
    // The lock a copy that died left, when the system has given its process
    // ID to this process since: written as a lock of this process is.
    QByteArray left;
    {
        // QLockFile writes this process's details into the file, so reading them back gives
        // exactly what a lock held by this process contains.
        QLockFile mine(lockPath);
        QVERIFY(mine.tryLock(0));
        QFile file(lockPath);
        QVERIFY(file.open(QIODevice::ReadOnly));
        left = file.readAll();
    }
    // Leaving the scope unlocked mine and removed the file. Writing the bytes back makes a lock
    // that names this process but is held by nothing.
    QVERIFY(!left.isEmpty());
    QVERIFY(writeFile(lockPath, left));
    SingleInstance after(key);
    // The claim must not take its own process id in the file as proof that the lock is held.
    QCOMPARE(after.claim(2000), SingleInstance::Outcome::First);
}

void TestLaunch::silentHolderIsGivenUp_data()
{
    QTest::addColumn<QString>("holder");
    // Three copies that hold the key yet never answer: a real copy stopped, a listener that never
    // answers, and one whose listen queue is full.
    QTest::newRow("first copy stopped") << QStringLiteral("stopped");
    QTest::newRow("listener that never answers") << QStringLiteral("silent");
    QTest::newRow("listen queue full") << QStringLiteral("full");
}

void TestLaunch::silentHolderIsGivenUp()
{
    QFETCH(QString, holder);
    QTemporaryDir dir;
    const QString key = SingleInstance::keyFor(dir.path(), QStringLiteral("launch-silent"));
    std::unique_ptr<FirstCopyProcess> process;
    std::unique_ptr<SilentHolder> silent;
    if (holder == QLatin1String("stopped")) {
        process = std::make_unique<FirstCopyProcess>(key);
        QVERIFY(process->waitUntilReady());
        // Running, it answers from its own process.
        QCOMPARE(SingleInstance(key).claim(kPatientMs), SingleInstance::Outcome::HandedOver);
        // stop() comes right after a successful handover, so the only change is that the copy is
        // now stopped.
        QVERIFY(process->stop());
    } else {
        silent = std::make_unique<SilentHolder>(key, holder == QLatin1String("full") ? SilentHolder::Kind::FullQueue
                                                                                     : SilentHolder::Kind::Listening);
        QVERIFY(silent->isReady());
    }

    // Each start gives up on its own, however many came before.
    for (int start = 0; start < 10; ++start) {
        QElapsedTimer clock;
        clock.start();
        // Each claim waits 200 ms; the 30 s bound is loose, so only a start that hangs fails it,
        // not a slow machine.
        QCOMPARE(SingleInstance(key).claim(200), SingleInstance::Outcome::NoAnswer);
        QVERIFY2(clock.elapsed() < 30000, qPrintable(QString::number(clock.elapsed())));
    }
}

void TestLaunch::silentHolderIsShown()
{
    QTemporaryDir dir;
    SilentHolder silent(SingleInstance::keyFor(dir.path(), SingleInstance::currentUser()),
                        SilentHolder::Kind::Listening);
    QVERIFY(silent.isReady());
    dialogs::setScripted(true);
    dialogs::clearShownMessages();
    std::unique_ptr<SingleInstance> instance;
    // dir.path() is both the data folder and the program's folder, so settle's key matches the
    // holder's.
    const auto code =
        launch::settle({QStringLiteral("tarvin"), QStringLiteral("--data-dir"), dir.path()}, dir.path(), instance);
    dialogs::setScripted(false);
    QCOMPARE(code, std::optional<int>(1));
    const QList<dialogs::ShownMessage> shown = dialogs::shownMessages();
    QCOMPARE(shown.size(), 1);
    // The message ends with the data folder in native form, so the teacher can tell which copy to
    // close.
    QCOMPARE(shown[0].text,
             QStringLiteral("课堂抽题已经在运行，但没有响应。请关闭它（必要时在任务管理器中结束它）后再启动。\n"
                            "数据文件夹：") +
                 QDir::toNativeSeparators(dir.path()));
    QCOMPARE(shown[0].style, int(dialogs::StyleWarning));
}

void TestLaunch::placeIsPrivate()
{
#if defined(Q_OS_UNIX)
    // A runtime folder others may write to would let them hold our lock: the
    // place is then the user's cache folder, and it keeps one copy as well.
    QTemporaryDir shared;
    // With the runtime folder open to others, the lock's place must move to the user's cache
    // folder, and that folder must be private.
    QTemporaryDir cache;
    // 0x7777 sets every read, write and execute flag of QFile::Permissions, so group and others
    // may write to this runtime folder.
    QVERIFY(QFile::setPermissions(shared.path(), QFile::Permissions(0x7777)));
    const Environment environment{{"XDG_RUNTIME_DIR", shared.path()}, {"XDG_CACHE_HOME", cache.path()}};
    QTemporaryDir data;
    const QString key = SingleInstance::keyFor(data.path(), QStringLiteral("launch-private"));
    const QString place = SingleInstance::placeFor(key);
    // The place moves to tarvin under the cache folder.
    QCOMPARE(QFileInfo(place).path(), cache.filePath(QStringLiteral("tarvin")));
    // lstat, not stat, so a symlink would be seen as itself; the folder must be a real one with
    // mode 0700.
    struct stat info {};
    QCOMPARE(::lstat(QFile::encodeName(QFileInfo(place).path()).constData(), &info), 0);
    QCOMPARE(info.st_mode & 0777, mode_t(0700));

    // Single-copy handover still works in that place.
    SingleInstance first(key);
    QCOMPARE(first.claim(), SingleInstance::Outcome::First);
    QCOMPARE(claimBeside(key), SingleInstance::Outcome::HandedOver);
#else
    QSKIP("Unix folders only");
#endif
}

void TestLaunch::plantedPlaceIsRefused_data()
{
    QTest::addColumn<QString>("planted");
    QTest::newRow("folder of another user") << QStringLiteral("foreign folder");
    QTest::newRow("link to a folder") << QStringLiteral("link");
    QTest::newRow("file") << QStringLiteral("file");
    QTest::newRow("folder others may write to") << QStringLiteral("open folder");
}

void TestLaunch::plantedPlaceIsRefused()
{
#if defined(Q_OS_UNIX)
    // Without a private runtime folder, whatever someone put where the lock
    // would go must not stand in for it, and the teacher hears of it.
    QFETCH(QString, planted);
    // Each row plants something at the place's path before the program looks there: a folder owned
    // by another user, a link, a file, or a folder others may write to.
    QTemporaryDir cache;
    // With no runtime folder, the cache folder is the only place left for the lock.
    const Environment environment{{"XDG_RUNTIME_DIR", QString()}, {"XDG_CACHE_HOME", cache.path()}};
    const QString own = cache.filePath(QStringLiteral("tarvin"));
    const QByteArray ownName = QFile::encodeName(own);
    if (planted == QLatin1String("foreign folder")) {
        // Giving a folder to another uid needs root, so the row is skipped for other users.
        if (::getuid() != 0)
            QSKIP("giving a folder to another user needs root");
        QVERIFY(::mkdir(ownName.constData(), 0700) == 0 && ::chown(ownName.constData(), 4242, 4242) == 0);
    } else if (planted == QLatin1String("link")) {
        QVERIFY(QDir().mkpath(cache.filePath(QStringLiteral("elsewhere"))));
        // A symlink to a folder of this user's own is still refused at the place.
        QVERIFY(QFile::link(cache.filePath(QStringLiteral("elsewhere")), own));
    } else if (planted == QLatin1String("file")) {
        QVERIFY(writeFile(own));
    } else {
        // mkdir's mode is narrowed by the umask, so chmod afterwards is what makes it 0777.
        QVERIFY(::mkdir(ownName.constData(), 0700) == 0 && ::chmod(ownName.constData(), 0777) == 0);
    }

    QTemporaryDir data;
    QString problem;
    // placeFor gives an empty place and explains why; the problem starts with the quoted path.
    QCOMPARE(SingleInstance::placeFor(SingleInstance::keyFor(data.path(), SingleInstance::currentUser()), &problem),
             QString());
    QVERIFY2(problem.startsWith(QStringLiteral("“%1”").arg(own)), qPrintable(problem));

    dialogs::setScripted(true);
    dialogs::clearShownMessages();
    std::unique_ptr<SingleInstance> instance;
    const auto code =
        launch::settle({QStringLiteral("tarvin"), QStringLiteral("--data-dir"), data.path()}, data.path(), instance);
    dialogs::setScripted(false);
    // Unlike a silent holder, this does not end the start: settle returns no exit code and only
    // warns.
    QCOMPARE(code, std::nullopt);
    const QList<dialogs::ShownMessage> shown = dialogs::shownMessages();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].text, QStringLiteral("课堂抽题无法确保只运行一份：%1。\n"
                                           "这次照常启动，但请不要在这台电脑上同时再打开一份课堂抽题。")
                                .arg(problem));
    QCOMPARE(shown[0].style, int(dialogs::StyleWarning));
    // Nothing was made inside what was planted.
    QCOMPARE(filesUnder(cache.path()), planted == QLatin1String("file") ? QStringList{"tarvin"} : QStringList());
#else
    QSKIP("Unix folders only");
#endif
}

void TestLaunch::settleRefusesStrayArguments()
{
    std::unique_ptr<SingleInstance> instance;
    // A plain .mdb path is neither a package nor an option, so it is a stray argument, and the
    // start ends with 2 before any instance is made.
    QCOMPARE(launch::settle({QStringLiteral("tarvin"), QStringLiteral("题库.mdb")}, QDir::tempPath(), instance),
             std::optional<int>(2));
    QVERIFY(!instance);
}

void TestLaunch::bringToFrontRestores()
{
    TestRun run;
    auto window = run.makeWindow();
    window->show();
    // Shown first, so there is a mapped window to minimise.
    window->showMinimized();
    QVERIFY(window->isMinimized());
    // bringToFront must undo the minimise, not just raise the window.
    window->bringToFront();
    QVERIFY(!window->isMinimized());
    QVERIFY(window->isVisible());
}

int main(int argc, char* argv[])
{
    // The program's own start without a window, as main() has it.
    if (argc >= 2 && std::strcmp(argv[1], "--as-tarvin") == 0) {
        // argv[0] is copied over the flag, so the program sees its own name followed by the real
        // arguments; argc - 1 and argv + 1 then leave the flag out.
        argv[1] = argv[0];
        // An empty result becomes 3, a code no bankCommands row expects.
        return launch::answerWithoutWindow(argc - 1, argv + 1).value_or(3);
    }
    // Exactly an option and a key, as FirstCopyProcess passes them.
    if (argc == 3 && (std::strcmp(argv[1], kHoldOption) == 0 || std::strcmp(argv[1], kHoldLockOption) == 0))
        return holdAsFirstCopy(argc, argv);
    // The copies these tests start keep their locks and sockets in a cache
    // folder of the run's own, not in the user's home; the copies started
    // from here inherit it.
    QTemporaryDir cache;
    // Set before the QApplication and before any child starts, so every child inherits it.
    // QTemporaryDir removes the folder when main() returns.
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cache.path()));
    // QApplication, not QCoreApplication, since several slots create windows.
    QApplication app(argc, argv);
    TestLaunch test;
    // Records this source's path, which QtTest uses when looking for test data beside the source.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_launch.moc"
