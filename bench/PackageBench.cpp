// The 题库包: exporting a bank of 1,000 questions with their pictures, and
// importing the package into a bank without them, each against cp of the
// same bytes on the same disk; and the memory the import takes, in a child
// process that does nothing else, against the package's size.

#include "Suite.h"

#include "bank/BankPackage.h"
#include "pictures/PictureReader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace bench {

namespace {

constexpr int kPackageQuestions = 1000;
// At quality 90 a photograph-like picture of this size is some 200 KB.
const QSize kPackagePictureSize(1280, 960);
// Pictures made with the full generator, one per subject; every question's
// file is one of them with a comment of its own, so that no two files hold
// the same bytes and each still passes the picture checks.
constexpr int kBasePictures = 4;

// The same picture in other bytes: a comment segment after the start marker.
QByteArray withComment(const QByteArray& jpeg, int row)
{
    const QByteArray text = "question " + QByteArray::number(row);
    const int length = int(text.size()) + 2; // the length field counts itself
    QByteArray segment("\xFF\xFE", 2);
    segment += char(length >> 8);
    segment += char(length & 0xFF);
    segment += text;
    return jpeg.left(2) + segment + jpeg.mid(2);
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size() && file.flush();
}

// Writes back what waits to be written on the work folder's disk, untimed
// before each timed side, so no side pays for the writeback of the one before.
void settleDisk(const QString& dir)
{
    const int fd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::syncfs(fd);
        ::close(fd);
    }
}

// cp -r of a file or folder, then one syncfs of its disk: the bytes copied
// and on the disk, as a package or pictures the program vouches for. The
// wall time in ns, or -1.
qint64 copyAndSyncNs(const QString& from, const QString& to)
{
    return runProcess({QStringLiteral("sh"), QStringLiteral("-c"),
                       QStringLiteral("cp -r \"$1\" \"$2\" && sync -f \"$2\""), QStringLiteral("sh"), from, to});
}

// A bank of the data folder `dir` as it was: the blank bank copied over, no pictures.
bool resetBank(const QString& dir, const QString& blankBank)
{
    QDir(dir + QStringLiteral("/题库")).removeRecursively();
    QDir().mkpath(dir);
    const QString file = dir + QStringLiteral("/tiku.mdb");
    QFile::remove(file);
    return QFile::copy(blankBank, file);
}

// When the work told its progress first (its questions begin) and last (the
// last question done): the phases of one run.
struct Phases {
    qint64 first = 0;
    qint64 last = 0;
    bank::PackageProgress recorder()
    {
        return [this](qint64 done, qint64 total) {
            const qint64 now = monotonicNs();
            if (done == 0)
                first = now;
            if (done == total)
                last = now;
            return true;
        };
    }
};

struct PhaseTimes {
    std::vector<double> before;
    std::vector<double> questions;
    std::vector<double> after;
    void add(qint64 start, const Phases& phases, qint64 end)
    {
        before.push_back(toMs(phases.first - start));
        questions.push_back(toMs(phases.last - phases.first));
        after.push_back(toMs(end - phases.last));
    }
    QString text(const QString& beforeName, const QString& questionsName, const QString& afterName) const
    {
        return QStringLiteral("; phases of ours, median ms: %1 %2, %3 %4, %5 %6")
            .arg(beforeName)
            .arg(median(before), 0, 'f', 0)
            .arg(questionsName)
            .arg(median(questions), 0, 'f', 0)
            .arg(afterName)
            .arg(median(after), 0, 'f', 0);
    }
};

QString megabytes(qint64 bytes)
{
    return QString::number(double(bytes) / (1024 * 1024), 'f', 1) + QStringLiteral(" MB");
}

// The figures' data, all in the suite's work folder.
struct PackageData {
    QString work;      // the disk settled before each timed side
    QString bankDir;   // a data folder with 1,000 questions and their pictures
    QString pictures;  // its 题库 folder
    QString blankBank; // a bank with the subjects and no questions
    QString package;
    QString copy;      // where the floors copy to
    QString importDir; // the data folder imported into
    QString disk;      // the work folder's file system, for the notes
    qint64 pictureBytes = 0;
    qint64 packageBytes = 0;
};

// Writes the bank with its pictures, and the blank bank; the error, or empty.
QString makePackageData(PackageData& d)
{
    if (!makeBank(d.bankDir, kPackageQuestions))
        return QStringLiteral("could not write the bank");
    std::vector<QByteArray> bases;
    for (int i = 0; i < kBasePictures; ++i) {
        const QString path = d.work + QStringLiteral("/package-base%1.jpg").arg(i);
        QFile file(path);
        if (!makePhoto(path, 10 + i, kPackagePictureSize) || !file.open(QIODevice::ReadOnly))
            return QStringLiteral("could not write ") + path;
        bases.push_back(file.readAll());
        file.close();
        QFile::remove(path);
    }
    for (const QString& subject : kSubjects)
        QDir().mkpath(d.pictures + QLatin1Char('/') + subject);
    for (int row = 0; row < kPackageQuestions; ++row) {
        const QString path = d.pictures + QStringLiteral("/%1/%2.jpg").arg(subjectOf(row), labelOf(row));
        if (!writeFile(path, withComment(bases[size_t(row) % bases.size()], row)))
            return QStringLiteral("could not write ") + path;
        d.pictureBytes += QFileInfo(path).size();
    }
    if (!makeBank(QFileInfo(d.blankBank).absolutePath(), 0))
        return QStringLiteral("could not write the blank bank");
    return QString();
}

// The engine syncs the package once at its end, so the floor syncs its
// copies once too: one syncfs of the disk, not a sync per file.
void exportFigure(PackageData& d, Figure& f)
{
    progress(QStringLiteral("package export"));
    f.note = QStringLiteral("ours: exportPackage of all four subjects of a bank of 1,000 pictures (%1), the package "
                            "synced once at the end; floor: cp -r of the bank's picture folder to another folder on "
                            "the same disk (%2), then sync -f (one syncfs); both warm (sources read before), the disk "
                            "settled untimed before each side")
                 .arg(megabytes(d.pictureBytes), d.disk);
    PhaseTimes phaseTimes;
    for (int run = -1; run < 5; ++run) {
        QFile::remove(d.package);
        QDir(d.copy).removeRecursively();
        settleDisk(d.work);
        Phases phases;
        const qint64 start = monotonicNs();
        const bank::PackageOutcome outcome =
            bank::exportPackage(d.bankDir + QStringLiteral("/tiku.mdb"), d.package, {}, phases.recorder());
        const qint64 end = monotonicNs();
        if (outcome.status != bank::PackageStatus::Ok || outcome.questions != kPackageQuestions) {
            f.skip(QStringLiteral("not measured: the export wrote %1 of 1,000 questions (status %2)")
                       .arg(outcome.questions)
                       .arg(int(outcome.status)));
            break;
        }
        settleDisk(d.work);
        const qint64 floor = copyAndSyncNs(d.pictures, d.copy);
        if (floor < 0) {
            f.skip(QStringLiteral("not measured: cp or sync failed"));
            break;
        }
        if (run >= 0) {
            f.ours.push_back(toMs(end - start));
            f.floor.push_back(toMs(floor));
            phaseTimes.add(start, phases, end);
        }
    }
    QDir(d.copy).removeRecursively();
    if (!f.reason.isEmpty())
        return;
    f.finish();
    f.note +=
        phaseTimes.text(QStringLiteral("bank read and package begun"),
                        QStringLiteral("pictures checked and streamed in"), QStringLiteral("commit, sync and rename"));
    d.packageBytes = QFileInfo(d.package).size();
}

// The import writes 1,000 picture files into four folders, so its floor is
// cp of those pictures, which makes the same files and folders; cp of the
// package (one file) is noted too. The import has its pictures on the disk
// before the bank names them, so the floors sync once too.
void importFigure(const PackageData& d, Figure& f)
{
    progress(QStringLiteral("package import"));
    f.note = QStringLiteral("ours: importPackage of the exported package (%1) into a bank with the subjects and no "
                            "questions, the pictures landing under 题库/<科目>/; floor: cp -r of the same 1,000 "
                            "pictures (the files and folders the import makes) to another folder on the same disk "
                            "(%2), then sync -f (one syncfs), as the import makes its pictures durable; both warm, the "
                            "disk settled untimed before each side")
                 .arg(megabytes(d.packageBytes), d.disk);
    PhaseTimes phaseTimes;
    std::vector<double> packageCopies;
    const QString copiedPackage = d.copy + QStringLiteral(".tkb");
    for (int run = -1; run < 7; ++run) {
        if (!resetBank(d.importDir, d.blankBank)) {
            f.skip(QStringLiteral("not measured: could not copy the blank bank"));
            break;
        }
        settleDisk(d.work);
        Phases phases;
        const qint64 start = monotonicNs();
        const bank::PackageOutcome outcome =
            bank::importPackage(d.importDir + QStringLiteral("/tiku.mdb"), d.importDir, d.package, phases.recorder());
        const qint64 end = monotonicNs();
        if (outcome.status != bank::PackageStatus::Ok || outcome.questions != kPackageQuestions) {
            f.skip(QStringLiteral("not measured: the import added %1 of 1,000 questions (status %2)")
                       .arg(outcome.questions)
                       .arg(int(outcome.status)));
            break;
        }
        // Each side's copies go right away: what is still unwritten then
        // never reaches the disk, which spares the run's time.
        QDir(d.importDir + QStringLiteral("/题库")).removeRecursively();
        settleDisk(d.work);
        const qint64 floor = copyAndSyncNs(d.pictures, d.copy);
        QDir(d.copy).removeRecursively();
        settleDisk(d.work);
        const qint64 packageCopy = copyAndSyncNs(d.package, copiedPackage);
        QFile::remove(copiedPackage);
        if (floor < 0 || packageCopy < 0) {
            f.skip(QStringLiteral("not measured: cp or sync failed"));
            break;
        }
        if (run >= 0) {
            f.ours.push_back(toMs(end - start));
            f.floor.push_back(toMs(floor));
            packageCopies.push_back(toMs(packageCopy));
            phaseTimes.add(start, phases, end);
        }
    }
    QDir(d.copy).removeRecursively();
    QFile::remove(copiedPackage);
    if (!f.reason.isEmpty())
        return;
    f.finish();
    f.note += phaseTimes.text(QStringLiteral("package opened, rows and bank read"),
                              QStringLiteral("pictures copied out, checked and named"),
                              QStringLiteral("rows inserted, pictures landed, commit"));
    f.note += QStringLiteral("; cp of the package file alone, then sync -f: %1 ms (ours %2x of it)")
                  .arg(median(packageCopies), 0, 'f', 0)
                  .arg(f.oursMedian / median(packageCopies), 0, 'f', 2);
}

// A child that only imports, against the same child that only starts: the
// package must stream through, never be held whole.
void importMemoryFigures(const PackageData& d, Figure& memory, Figure& share)
{
    progress(QStringLiteral("package import memory"));
    memory.note = QStringLiteral("VmHWM; ours: a child process (a QCoreApplication, as the command line's import) "
                                 "importing the %1 package into a blank bank; floor: the same child starting and "
                                 "ending without importing")
                      .arg(megabytes(d.packageBytes));
    share.note = QStringLiteral("ours: the import child's peak minus the bare child's; floor: the package's size");
    const QString self = QCoreApplication::applicationFilePath();
    for (int run = 0; run < 3; ++run) {
        if (!resetBank(d.importDir, d.blankBank)) {
            memory.skip(QStringLiteral("not measured: could not copy the blank bank"));
            break;
        }
        const ChildResult bare =
            runChild(self, {QStringLiteral("--child-package"), d.importDir, d.package, QStringLiteral("start")});
        const ChildResult ours =
            runChild(self, {QStringLiteral("--child-package"), d.importDir, d.package, QStringLiteral("import")});
        if (!ours.ok || !bare.ok) {
            memory.skip(QStringLiteral("not measured: ") + (ours.ok ? bare.error : ours.error));
            break;
        }
        memory.ours.push_back(ours.peakMb);
        memory.floor.push_back(bare.peakMb);
        share.ours.push_back(ours.peakMb - bare.peakMb);
        share.floor.push_back(double(d.packageBytes) / (1024 * 1024));
    }
    if (!memory.reason.isEmpty()) {
        share.skip(memory.reason);
        return;
    }
    memory.finish();
    share.finish();
}

Figure packageFigure(const char* id, const char* name, const char* unit, double target)
{
    Figure f;
    f.id = QLatin1String(id);
    f.name = QLatin1String(name);
    f.unit = QLatin1String(unit);
    f.target = target;
    return f;
}

} // namespace

// 13. The 题库包: export and import of 1,000 questions with 1,000 pictures
// of some 200 KB each, against cp of the same bytes; the import's peak memory.
void Suite::measurePackage()
{
    progress(QStringLiteral("package: a bank of 1,000 questions with pictures"));
    Figure exported =
        packageFigure("package_export_1000", "package (.tkb) export, 1,000 questions with pictures", "ms", 3.0);
    Figure imported =
        packageFigure("package_import_1000", "package (.tkb) import, 1,000 questions with pictures", "ms", 4.0);
    Figure memory = packageFigure("package_import_memory", "package import, peak memory over a bare start", "MB", 64);
    memory.kind = QStringLiteral("difference");
    Figure share = packageFigure("package_import_memory_share", "package import, added peak memory / package size",
                                 "MB", INFINITY);

    PackageData d;
    d.work = m_dir;
    d.bankDir = runDir(QStringLiteral("package-bank"));
    d.pictures = d.bankDir + QStringLiteral("/题库");
    d.blankBank = runDir(QStringLiteral("package-blank/tiku.mdb"));
    d.package = runDir(QStringLiteral("共享.tkb"));
    d.copy = runDir(QStringLiteral("package-copy"));
    d.importDir = runDir(QStringLiteral("package-import"));
    d.disk = QString::fromLatin1(QStorageInfo(m_dir).fileSystemType());
    const QString error = makePackageData(d);
    if (!error.isEmpty()) {
        exported.skip(QStringLiteral("not measured: ") + error);
    } else {
        exportFigure(d, exported);
    }
    if (!exported.measured || d.packageBytes <= 0) {
        const QString why = error.isEmpty() ? QStringLiteral("not measured: no package was exported") : exported.reason;
        imported.skip(why);
        memory.skip(why);
        share.skip(why);
    } else {
        importFigure(d, imported);
        importMemoryFigures(d, memory, share);
    }
    for (const Figure* f : {&exported, &imported, &memory, &share})
        figures.push_back(*f);
    // Some 660 MB that the other figures have no use for.
    QDir(d.bankDir).removeRecursively();
    QDir(d.importDir).removeRecursively();
    QFile::remove(d.package);
}

// The child of the package's memory figure: a QCoreApplication as the
// command line's import has, then the import of the package into the data
// folder's bank ("import"), or nothing ("start").
int childPackage(int argc, char* argv[])
{
    QCoreApplication core(argc, argv);
    picture::setUpReader();
    const QString dir = QString::fromLocal8Bit(argv[2]);
    const QString package = QString::fromLocal8Bit(argv[3]);
    if (qstrcmp(argv[4], "import") == 0) {
        const bank::PackageOutcome outcome = bank::importPackage(dir + QStringLiteral("/tiku.mdb"), dir, package);
        if (outcome.status != bank::PackageStatus::Ok || outcome.questions != kPackageQuestions) {
            std::fprintf(stderr, "the import added %d questions (status %d)\n", outcome.questions, int(outcome.status));
            return 1;
        }
    }
    printChildReport(monotonicNs(), peakResidentKb());
    return 0;
}

} // namespace bench
