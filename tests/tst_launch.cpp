// How a start finds its data folder and its one running copy: the command
// line, the decision between a chosen, a portable and a per-user folder, the
// first start in a fresh folder, a folder moved elsewhere, and a second
// start handing over to the first (also after a crash left its lock behind).

#include "app/AppState.h"
#include "app/DataFolder.h"
#include "app/Launch.h"
#include "app/MainWindow.h"
#include "app/PicturePath.h"
#include "app/SingleInstance.h"
#include "db/Database.h"

#include "TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using datafolder::Mode;
using launch::CommandLine;

Q_DECLARE_METATYPE(CommandLine::Action)
Q_DECLARE_METATYPE(Mode)

class TestLaunch : public QObject {
    Q_OBJECT
private slots:
    void parse_data();
    void parse();
    void decide_data();
    void decide();
    void readFacts();
    void firstStartInFreshFolder();
    void chosenFolderThatCannotBeMade();
    void movedFolder();
    void keyFor();
    void secondStartHandsOver();
    void staleLockDoesNotBlock();
    void placeIsPrivate();
    void settleRefusesStrayArguments();
    void bringToFrontRestores();
};

namespace {
bool writeFile(const QString& path, const QByteArray& bytes = "x")
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The files an installed program ships, in the layout an install gives them.
void makeInstalledLayout(const QString& root)
{
    QDir().mkpath(root + QStringLiteral("/usr/bin"));
    const QString share = datafolder::installedResourceDir(root + QStringLiteral("/usr/bin"));
    writeFile(share + QStringLiteral("/guide.html"), "<html></html>");
    writeFile(share + QStringLiteral("/main.jpg"), "background");
    writeFile(share + QStringLiteral("/示例题库/示例01.jpg"), "sample");
}

QStringList filesUnder(const QString& dir)
{
    QStringList files;
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(dir).relativeFilePath(it.next());
    files.sort();
    return files;
}
} // namespace

void TestLaunch::parse_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<CommandLine::Action>("action");
    QTest::addColumn<QString>("dataDir");
    QTest::addColumn<QStringList>("leftovers");
    using A = CommandLine::Action;
    QTest::newRow("nothing") << QStringList() << A::Run << QString() << QStringList();
    QTest::newRow("folder, two words") << QStringList{"--data-dir", "/媒体/U盘/题库"} << A::Run << "/媒体/U盘/题库"
                                       << QStringList();
    QTest::newRow("folder, one word") << QStringList{"--data-dir=/srv/题库"} << A::Run << "/srv/题库" << QStringList();
    QTest::newRow("folder with a space") << QStringList{"--data-dir", "/a b"} << A::Run << "/a b" << QStringList();
    QTest::newRow("help wins") << QStringList{"--data-dir", "/x", "--help"} << A::Help << "/x" << QStringList();
    QTest::newRow("short help") << QStringList{"-h"} << A::Help << QString() << QStringList();
    QTest::newRow("version") << QStringList{"--version"} << A::Version << QString() << QStringList();
    QTest::newRow("folder missing") << QStringList{"--data-dir"} << A::Error << QString() << QStringList();
    QTest::newRow("folder empty") << QStringList{"--data-dir="} << A::Error << QString() << QStringList();
    QTest::newRow("unknown long option") << QStringList{"--bogus"} << A::Error << QString() << QStringList();
    // Qt's own options are single-dash; the application takes them out later.
    QTest::newRow("single dash kept for Qt")
        << QStringList{"-platform", "offscreen"} << A::Run << QString() << QStringList{"-platform", "offscreen"};
}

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

void TestLaunch::decide_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<bool>("hasBank");
    QTest::addColumn<bool>("writable");
    QTest::addColumn<bool>("installed");
    QTest::addColumn<Mode>("mode");
    QTest::addColumn<QString>("dataDir");
    QTest::addColumn<QString>("resourceDir");
    const QString exe = QStringLiteral("/opt/t/bin");
    const QString share = QStringLiteral("/opt/t/share/tarvin");
    const QString user = QStringLiteral("/home/t/.local/share/tarvin");
    QTest::newRow("chosen, installed") << "/media/u/题库/" << false << false << true << Mode::Chosen << "/media/u/题库"
                                       << share;
    QTest::newRow("chosen wins over a bank")
        << "/media/u" << true << true << false << Mode::Chosen << "/media/u" << exe;
    QTest::newRow("portable with a bank") << QString() << true << true << false << Mode::Portable << exe << exe;
    QTest::newRow("portable, read-only, with a bank")
        << QString() << true << false << false << Mode::Portable << exe << exe;
    QTest::newRow("portable, writable, no bank") << QString() << false << true << false << Mode::Portable << exe << exe;
    QTest::newRow("installed, even when writable") << QString() << false << true << true << Mode::User << user << share;
    QTest::newRow("installed, read-only") << QString() << false << false << true << Mode::User << user << share;
    QTest::newRow("bank beside an installed program")
        << QString() << true << false << true << Mode::Portable << exe << share;
    QTest::newRow("unwritable folder, not installed")
        << QString() << false << false << false << Mode::User << user << exe;
}

void TestLaunch::decide()
{
    QFETCH(QString, chosen);
    QFETCH(bool, hasBank);
    QFETCH(bool, writable);
    QFETCH(bool, installed);
    QFETCH(Mode, mode);
    QFETCH(QString, dataDir);
    QFETCH(QString, resourceDir);
    datafolder::Facts facts;
    facts.chosen = chosen;
    facts.exeDir = QStringLiteral("/opt/t/bin");
    facts.exeDirHasBank = hasBank;
    facts.exeDirWritable = writable;
    facts.installed = installed;
    facts.userDataDir = QStringLiteral("/home/t/.local/share/tarvin");
    const datafolder::Decision d = datafolder::decide(facts);
    QCOMPARE(d.mode, mode);
    QCOMPARE(d.dataDir, dataDir);
    QCOMPARE(d.resourceDir, resourceDir);
}

void TestLaunch::readFacts()
{
    QTemporaryDir root;
    makeInstalledLayout(root.path());
    const QString bin = root.filePath(QStringLiteral("usr/bin"));
    datafolder::Facts facts = datafolder::readFacts(bin, QString());
    QVERIFY(facts.installed);
    QVERIFY(!facts.exeDirHasBank);
    QVERIFY(!facts.userDataDir.isEmpty());

    // A build folder: the files sit beside the executable, not in an install's place.
    QVERIFY(writeFile(root.filePath(QStringLiteral("build/guide.html"))));
    QVERIFY(writeFile(root.filePath(QStringLiteral("build/tiku.mdb"))));
    facts = datafolder::readFacts(root.filePath(QStringLiteral("build")), QString());
    QVERIFY(!facts.installed);
    QVERIFY(facts.exeDirHasBank);
    QVERIFY(facts.exeDirWritable);
}

void TestLaunch::firstStartInFreshFolder()
{
    QTemporaryDir root;
    makeInstalledLayout(root.path());
    const QString bin = root.filePath(QStringLiteral("usr/bin"));
    const QStringList shipped = filesUnder(root.path());
    datafolder::Decision d;
    d.mode = Mode::User;
    d.dataDir = root.filePath(QStringLiteral("home/.local/share/tarvin"));
    d.resourceDir = datafolder::installedResourceDir(bin);

    QString error;
    QVERIFY(datafolder::prepare(d, &error));
    QCOMPARE(filesUnder(d.dataDir), (QStringList{"main.jpg", "示例题库/示例01.jpg"}));

    // The bank is written where the defaults resolve, and nothing beside the program.
    {
        TestRun run(false); // scripted message boxes; its own folder goes unused
        setRunDirectory(d.dataDir);
        setResourceDirectory(d.resourceDir);
        db::setSessionPath(appState().dbPath);
        MainWindow window;
        window.startUp();
    }
    QVERIFY(QFile::exists(d.dataDir + QStringLiteral("/tiku.mdb")));
    QVERIFY(QFile::exists(picture::resolve(appState().config.imageaddr)));
    QCOMPARE(appState().resourceDir, QDir::toNativeSeparators(d.resourceDir) + QDir::separator());
    QStringList now = filesUnder(root.path());
    now.removeIf([](const QString& f) { return f.startsWith(QLatin1String("home/")); });
    QCOMPARE(now, shipped);

    // A later start leaves the teacher's own files alone, even a changed background.
    QVERIFY(writeFile(d.dataDir + QStringLiteral("/main.jpg"), "mine"));
    QFile::remove(d.dataDir + QStringLiteral("/示例题库/示例01.jpg"));
    QVERIFY(datafolder::prepare(d, &error));
    QFile background(d.dataDir + QStringLiteral("/main.jpg"));
    QVERIFY(background.open(QIODevice::ReadOnly));
    QCOMPARE(background.readAll(), QByteArray("mine"));
    QVERIFY(!QFile::exists(d.dataDir + QStringLiteral("/示例题库/示例01.jpg")));
}

void TestLaunch::chosenFolderThatCannotBeMade()
{
    QTemporaryDir root;
    QVERIFY(writeFile(root.filePath(QStringLiteral("a-file"))));
    datafolder::Decision d;
    d.mode = Mode::Chosen;
    d.dataDir = root.filePath(QStringLiteral("a-file/题库"));
    d.resourceDir = root.path();
    QString error;
    QVERIFY(!datafolder::prepare(d, &error));
    QVERIFY(error.contains(QStringLiteral("无法创建数据文件夹")));

    std::unique_ptr<SingleInstance> instance;
    const auto code =
        launch::settle({QStringLiteral("tarvin"), QStringLiteral("--data-dir"), d.dataDir}, root.path(), instance);
    QCOMPARE(code, std::optional<int>(1));
    QVERIFY(!instance);
}

void TestLaunch::movedFolder()
{
    // A bank with one picture stored relative to its folder and one outside it.
    QTemporaryDir root;
    const QString before = root.filePath(QStringLiteral("旧/题库"));
    const QString outside = root.filePath(QStringLiteral("别处/数学01.jpg"));
    QVERIFY(writeFile(before + QStringLiteral("/语文/语文01.jpg")));
    QVERIFY(writeFile(outside));
    setRunDirectory(before);
    const QString relative = picture::storedPath(before + QStringLiteral("/语文/语文01.jpg"));
    const QString absolute = picture::storedPath(outside);
    QVERIFY(QDir::isRelativePath(QDir::fromNativeSeparators(relative)));

    const QString after = root.filePath(QStringLiteral("新位置"));
    QVERIFY(QDir().rename(before, after));
    std::unique_ptr<SingleInstance> instance;
    QCOMPARE(launch::settle({QStringLiteral("tarvin"), QStringLiteral("--data-dir"), after}, root.path(), instance),
             std::nullopt);
    QCOMPARE(picture::resolve(relative), after + QStringLiteral("/语文/语文01.jpg"));
    QVERIFY(QFile::exists(picture::resolve(relative)));
    QCOMPARE(picture::resolve(absolute), outside);
}

void TestLaunch::keyFor()
{
    QTemporaryDir root;
    const QString dir = root.path();
    const QString key = SingleInstance::keyFor(dir, QStringLiteral("1000"));
    QCOMPARE(SingleInstance::keyFor(dir + QStringLiteral("/"), QStringLiteral("1000")), key);
    QCOMPARE(SingleInstance::keyFor(dir + QStringLiteral("/x/.."), QStringLiteral("1000")), key);
    QVERIFY(SingleInstance::keyFor(dir, QStringLiteral("1001")) != key);
    QVERIFY(SingleInstance::keyFor(dir + QStringLiteral("/other"), QStringLiteral("1000")) != key);
}

void TestLaunch::secondStartHandsOver()
{
    QTemporaryDir dir;
    const QString key = SingleInstance::keyFor(dir.path(), QStringLiteral("launch-test"));
    SingleInstance first(key);
    QCOMPARE(first.claim(), SingleInstance::Outcome::First);
    QSignalSpy asked(&first, &SingleInstance::activationRequested);

    SingleInstance second(key);
    QCOMPARE(second.claim(), SingleInstance::Outcome::HandedOver);
    QVERIFY(asked.wait(5000));

    // Another folder (or another user) is another running copy.
    SingleInstance elsewhere(SingleInstance::keyFor(dir.filePath(QStringLiteral("x")), QStringLiteral("launch-test")));
    QCOMPARE(elsewhere.claim(), SingleInstance::Outcome::First);
}

void TestLaunch::staleLockDoesNotBlock()
{
#if defined(Q_OS_UNIX)
    QTemporaryDir dir;
    const QString key = SingleInstance::keyFor(dir.path(), QStringLiteral("launch-stale"));
    const QString place = SingleInstance::placeFor(key);

    // A run that holds the lock but never answers (hung, or still starting).
    QProcess holder;
    holder.start(QStringLiteral("sh"),
                 {QStringLiteral("-c"), QStringLiteral("exec 9>\"$1\"; flock 9; echo locked; exec sleep 600"),
                  QStringLiteral("sh"), place + QStringLiteral(".lock")});
    QVERIFY(holder.waitForReadyRead(10000));
    {
        SingleInstance during(key);
        QCOMPARE(during.claim(300), SingleInstance::Outcome::NoAnswer);
    }

    // What its crash leaves: the lock file and a socket file, neither held.
    holder.kill();
    QVERIFY(holder.waitForFinished(10000));
    QVERIFY(QFile::exists(place + QStringLiteral(".lock")));
    QVERIFY(writeFile(place));
    SingleInstance after(key);
    QCOMPARE(after.claim(2000), SingleInstance::Outcome::First);
    SingleInstance later(key);
    QCOMPARE(later.claim(), SingleInstance::Outcome::HandedOver);
#else
    QSKIP("the crash is simulated with flock(1)");
#endif
}

void TestLaunch::placeIsPrivate()
{
#if defined(Q_OS_UNIX)
    // A runtime folder others may write to would let them hold our lock.
    QTemporaryDir shared;
    QVERIFY(QFile::setPermissions(shared.path(), QFile::Permissions(0x7777)));
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(shared.path()));
    const QString place = SingleInstance::placeFor(QStringLiteral("tarvin-x"));
    qputenv("XDG_RUNTIME_DIR", saved);
    QVERIFY(!place.isEmpty());
    QVERIFY(!place.startsWith(shared.path()));
    QCOMPARE(QFileInfo(QFileInfo(place).path()).permissions() & (QFile::WriteGroup | QFile::WriteOther),
             QFile::Permissions());
#else
    QSKIP("Unix folders only");
#endif
}

void TestLaunch::settleRefusesStrayArguments()
{
    std::unique_ptr<SingleInstance> instance;
    QCOMPARE(launch::settle({QStringLiteral("tarvin"), QStringLiteral("题库.mdb")}, QDir::tempPath(), instance),
             std::optional<int>(2));
    QVERIFY(!instance);
}

void TestLaunch::bringToFrontRestores()
{
    TestRun run;
    auto window = run.makeWindow();
    window->show();
    window->showMinimized();
    QVERIFY(window->isMinimized());
    window->bringToFront();
    QVERIFY(!window->isMinimized());
    QVERIFY(window->isVisible());
}

QTEST_MAIN(TestLaunch)
#include "tst_launch.moc"
