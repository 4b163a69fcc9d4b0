/*
 * Exports chosen subjects of the bank, with their questions and pictures, into a package file, and
 * adds a package's subjects and questions to the bank. Export reads the whole bank through
 * readBank, gives each chosen subject an id from PackageWriter, then writes each question whose
 * picture can be found, is a jpg, png or bmp, and fits the size limit. Import reads the whole
 * package first. It drops names the columns cannot take, copies each picture into a staging folder
 * inside the data folder, and skips questions the bank already has with identical bytes. It then
 * picks a free target name for each remaining picture. Last, it syncs the staged files, inserts
 * the rows in one transaction, and has Landing move the pictures before the commit, undoing the
 * moves on any failure. The report functions turn a PackageOutcome into the text shown to the
 * teacher.
 */
#include "bank/BankPackage.h"

#include "bank/QuestionStore.h"
#include "base/TextConventions.h"
#include "db/Database.h"
#include "db/FileReplace.h"
#include "db/PackageFile.h"
#include "db/SystemFiles.h"
#include "pictures/PicturePath.h"
#include "pictures/PictureReader.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QTemporaryDir>

#include <algorithm>

namespace bank {

namespace {

// The columns' limits in characters, as the bank's schema has them.
constexpr int kShortText = 10;
// A file or folder name made from a package is cut to this many characters
// (its suffix kept): far below every system's limit, with room for the
// data folder's own path on Windows.
constexpr int kMaxNameChars = 60;
// Rows per multi-row statement, as in the batch import.
constexpr int kRowsPerStatement = 200;

// Imported pictures land under <data folder>/题库/<safe subject name>/, and the lujing stored for
// them starts with this folder name.
const QString kPictureFolder = QStringLiteral("题库");
// Pictures wait here, inside the data folder so that moving them in is a
// rename on the same disk, until the bank has taken their rows.
const QString kStagingPrefix = QStringLiteral(".tkb-import-");

// These characters are refused in column values and turned into '_' in file names.
bool isControl(QChar c)
{
    const QChar::Category category = c.category();
    return category == QChar::Other_Control || category == QChar::Other_Format || category == QChar::Separator_Line ||
           category == QChar::Separator_Paragraph;
}

// Checks that a short text column can take the value: non-empty when required, at most kShortText
// (10) UTF-16 units, and no control characters. An 11-character label is refused; an empty number
// passes, because numbers are checked with required false.
bool fitsColumn(const QString& value, bool required)
{
    return (!required || !value.isEmpty()) && value.size() <= kShortText &&
           std::none_of(value.begin(), value.end(), isControl);
}

// The formats the program's pictures come in, and the suffix each is saved with.
QString suffixFor(const QByteArray& format)
{
    if (format == "jpeg" || format == "jpg")
        return QStringLiteral("jpg");
    if (format == "png")
        return QStringLiteral("png");
    if (format == "bmp")
        return QStringLiteral("bmp");
    // An empty suffix is how every caller recognises a format it refuses.
    return QString();
}

// The suffix is compared without case. "jpeg" also counts for jpeg data, so "a.JPEG" keeps its
// name, while "a.png" holding jpeg bytes fails the check and importPackage appends ".jpg".
bool hasPictureSuffix(const QString& name, const QByteArray& format)
{
    const QString suffix = QFileInfo(name).suffix().toLower();
    return suffix == suffixFor(format) ||
           (suffix == QLatin1String("jpeg") && suffixFor(format) == QLatin1String("jpg"));
}

// Whether the two regular files hold the same bytes, read in pieces.
bool sameBytes(const QString& a, const QString& b)
{
    QFile first;
    QFile second;
    // Either file failing to open as a regular file, or the two sizes differing, counts as
    // different, so an unreadable file is never taken for the same picture.
    if (sysfiles::openRegularFile(a, first) != sysfiles::Opened::File ||
        sysfiles::openRegularFile(b, second) != sysfiles::Opened::File || first.size() != second.size())
        return false;
    constexpr qint64 kPiece = 1024 * 1024;
    while (!first.atEnd()) {
        const QByteArray left = first.read(kPiece);
        // An empty read before the end counts as different. The second file is read for exactly
        // the length the first one gave.
        if (left.isEmpty() || left != second.read(left.size()))
            return false;
    }
    return true;
}

PackageStatus statusOfOpen(db::PackageOpen opened)
{
    switch (opened) {
    case db::PackageOpen::Opened:
        return PackageStatus::Ok;
    case db::PackageOpen::Unreadable:
        return PackageStatus::Unreadable;
    case db::PackageOpen::NotPackage:
        return PackageStatus::NotPackage;
    case db::PackageOpen::Newer:
        return PackageStatus::Newer;
    case db::PackageOpen::Damaged:
        return PackageStatus::Damaged;
    case db::PackageOpen::TooLarge:
        return PackageStatus::TooLarge;
    }
    // A value outside the enumerators falls back to Damaged.
    return PackageStatus::Damaged;
}

// Only status and file are set and every count stays zero; the Ok form is used as the starting
// outcome that export and import then fill in.
PackageOutcome failed(PackageStatus status, const QString& file)
{
    PackageOutcome outcome;
    outcome.status = status;
    outcome.file = file;
    return outcome;
}

// One tiku row as readBank gives it: kemu, tihao, tihaoid and lujing as text.
struct BankQuestion {
    QString subject;
    QString label;
    QString number;
    QString stored; // lujing
};

// The bank's subjects (in its order) and questions (in its order).
bool readBank(db::DbConnection& connection, QStringList& subjects, QList<BankQuestion>& questions)
{
    // The one recordset serves both queries, one after the other.
    db::DbRecordset rs;
    rs.bind(&connection);
    if (!rs.open(QStringLiteral("select name from kemu order by ID"), db::DbRecordset::Query))
        return false;
    for (QString name; !rs.isEof(); rs.moveNext()) {
        rs.readText(QStringLiteral("name"), name);
        // A name that appears in kemu more than once is kept once, at the place of its lowest ID.
        if (!subjects.contains(name))
            subjects.append(name);
    }
    if (!rs.open(QStringLiteral("select kemu, tihao, tihaoid, lujing from tiku order by ID"), db::DbRecordset::Query))
        return false;
    // The field indexes are looked up once and then read by index for every row.
    const int kemu = rs.fieldIndex(QStringLiteral("kemu"));
    const int tihao = rs.fieldIndex(QStringLiteral("tihao"));
    const int tihaoid = rs.fieldIndex(QStringLiteral("tihaoid"));
    const int lujing = rs.fieldIndex(QStringLiteral("lujing"));
    for (; !rs.isEof(); rs.moveNext()) {
        BankQuestion q;
        rs.readText(kemu, q.subject);
        rs.readText(tihao, q.label);
        rs.readText(tihaoid, q.number);
        rs.readText(lujing, q.stored);
        questions.append(q);
    }
    return true;
}

// Removes staging folders an interrupted import left: only old ones, as an
// import without a window may be staging beside the window's right now.
void removeOldStaging(const QString& runDir)
{
    // Only folders last modified more than an hour ago (compared in UTC) are removed. Links named
    // like a staging folder are left alone.
    const QDateTime hourAgo = QDateTime::currentDateTimeUtc().addSecs(-3600);
    QDirIterator entries(runDir, {kStagingPrefix + QLatin1Char('*')}, QDir::Dirs | QDir::Hidden);
    while (entries.hasNext()) {
        entries.next();
        const QFileInfo info = entries.fileInfo();
        if (!info.isSymLink() && info.lastModified().toUTC() < hourAgo)
            QDir(info.filePath()).removeRecursively();
    }
}

// A question the import adds, its picture waiting in the staging folder.
struct Incoming {
    QString subject;
    QString label;
    QString number;
    QString staged; // the picture in the staging folder; empty when an existing file is taken
    QString target; // where it lands, absolute
    QString stored; // lujing: relative to the data folder
};

// Moves the staged pictures to their places; on a failure, or when undo is
// asked, takes back what it moved and the folders it made.
class Landing {
public:
    // Each folder it had to create is prepended, so m_folders lists the newest first. It stops at
    // the first failure, and what it already moved stays recorded so that undo can take it back.
    bool land(const QList<Incoming>& incoming)
    {
        for (const Incoming& q : incoming) {
            if (q.staged.isEmpty())
                continue;
            const QString folder = QFileInfo(q.target).absolutePath();
            if (!QFileInfo::exists(folder)) {
                if (!QDir().mkpath(folder))
                    return false;
                m_folders.prepend(folder);
            }
            // A rename never replaces: a file that appeared meanwhile stays.
            if (!QFile::rename(q.staged, q.target))
                return false;
            // Kept as (target, staged), which is the rename undo reverses.
            m_moved.append({q.target, q.staged});
        }
        return true;
    }
    // A picture that cannot be renamed back is removed, as no committed row names it. rmdir
    // removes only empty folders, so a folder that meanwhile got other files stays. Clearing makes
    // a second undo do nothing.
    void undo()
    {
        for (const auto& [target, staged] : m_moved)
            if (!QFile::rename(target, staged))
                QFile::remove(target);
        for (const QString& folder : m_folders)
            QDir().rmdir(folder);
        m_moved.clear();
        m_folders.clear();
    }

private:
    QList<std::pair<QString, QString>> m_moved;
    QStringList m_folders; // deepest first
};

// The values are quoted by db::quoted, in the order of the column list importPackage inserts into:
// kemu, tihao, tihaoid, lujing.
QString questionTuple(const Incoming& q)
{
    return QStringLiteral("('") + db::quoted(q.subject) + QStringLiteral("','") + db::quoted(q.label) +
           QStringLiteral("','") + db::quoted(q.number) + QStringLiteral("','") + db::quoted(q.stored) +
           QStringLiteral("')");
}

// Sends the tuples in statements of kRowsPerStatement rows each; 450 tuples make three statements
// of 200, 200 and 50. An empty list sends nothing and returns true. It stops at the first failing
// statement.
bool insertRows(db::DbConnection& connection, const QString& head, const QStringList& tuples)
{
    for (qsizetype first = 0; first < tuples.size(); first += kRowsPerStatement)
        if (!connection.executeSql(head + tuples.mid(first, kRowsPerStatement).join(QLatin1Char(','))))
            return false;
    return true;
}

// Without a callback the work always goes on.
bool keepGoing(const PackageProgress& progress, qint64 done, qint64 total)
{
    return !progress || progress(done, total);
}

// Covers the statuses an import can end with; any other status gives an empty text.
QString failureText(PackageStatus status)
{
    switch (status) {
    case PackageStatus::Unreadable:
        return QStringLiteral("无法读取题库包，它可能正被其他程序使用，或没有读取权限！");
    case PackageStatus::NotPackage:
        return QStringLiteral("该文件不是题库包！");
    case PackageStatus::Newer:
        return QStringLiteral("该题库包由较新版本的课堂抽题制作，请先升级本程序！");
    case PackageStatus::Damaged:
        return QStringLiteral("题库包已损坏，无法完整读取！");
    case PackageStatus::TooLarge:
        return QStringLiteral("该题库包过大（超过%1 MB），无法读取！")
            .arg(db::packageLimits().packageBytes / (1024 * 1024));
    case PackageStatus::BankFailed:
        return QStringLiteral("题库写入失败！");
    default:
        return QString();
    }
}

} // namespace

QString safeFileName(const QString& name)
{
    QString safe;
    // Each character is replaced on its own, so both halves of a surrogate pair are kept as they
    // are.
    for (const QChar c : name)
        safe += (isControl(c) || QStringLiteral("<>:\"/\\|?*").contains(c)) ? QChar(u'_') : c;
    // Windows drops trailing dots and blanks, and a leading dot hides a file
    // elsewhere; "." and ".." are no names at all.
    while (!safe.isEmpty() && (safe.endsWith(QLatin1Char('.')) || safe.endsWith(QLatin1Char(' '))))
        safe.chop(1);
    if (safe.startsWith(QLatin1Char('.')))
        safe[0] = QChar(u'_');
    safe = safe.trimmed();
    if (safe.isEmpty())
        return QStringLiteral("_");
    // Windows keeps these names for devices, with any suffix.
    static const QStringList reserved = [] {
        QStringList names{QStringLiteral("CON"), QStringLiteral("PRN"),    QStringLiteral("AUX"),
                          QStringLiteral("NUL"), QStringLiteral("CONIN$"), QStringLiteral("CONOUT$")};
        for (const QString& stem : {QStringLiteral("COM"), QStringLiteral("LPT")})
            for (const QString& digit :
                 QStringList{QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                             QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7"),
                             QStringLiteral("8"), QStringLiteral("9"), QStringLiteral("¹"), QStringLiteral("²"),
                             QStringLiteral("³")})
                names << stem + digit;
        return names;
    }();
    // The stem is the text before the first dot, trimmed, so both "nul .png" and "com1.tar.gz" get
    // a leading '_'.
    const QString stem = safe.section(QLatin1Char('.'), 0, 0).trimmed();
    if (reserved.contains(stem, Qt::CaseInsensitive))
        safe.prepend(QLatin1Char('_'));
    // Sizes count UTF-16 units. A 70-unit name with suffix "png" keeps 56 units plus ".png", 60 in
    // all. A suffix of 10 or more units is not kept, and the name is simply cut to 60.
    if (safe.size() > kMaxNameChars) {
        const QString suffix = QFileInfo(safe).suffix();
        const bool keepSuffix = !suffix.isEmpty() && suffix.size() < 10;
        qsizetype keep = kMaxNameChars - (keepSuffix ? suffix.size() + 1 : 0);
        // Cutting before a high surrogate would split a pair, so one unit less is kept and the
        // result is one shorter.
        if (safe.at(keep - 1).isHighSurrogate())
            --keep;
        safe = safe.left(keep) + (keepSuffix ? QLatin1Char('.') + suffix : QString());
    }
    return safe;
}

QString packageSuffix()
{
    return QStringLiteral("tkb");
}

QString packageFilter()
{
    return QStringLiteral("题库包 (*.tkb)");
}

// Only the suffix is checked, without case; the file itself is not read.
bool looksLikePackage(const QString& path)
{
    return path.endsWith(QStringLiteral(".tkb"), Qt::CaseInsensitive);
}

PackageOutcome exportPackage(const QString& dbPath, const QString& packagePath, const QStringList& subjects,
                             const PackageProgress& progress)
{
    // A file of that name that is no package may be anything of the teacher's.
    if (QFileInfo::exists(packagePath) && db::applicationIdOf(packagePath) != db::kPackageApplicationId)
        return failed(PackageStatus::Occupied, packagePath);

    QStringList bankSubjects;
    QList<BankQuestion> bankQuestions;
    {
        db::DbConnection connection;
        if (!connection.connectAccess(dbPath) || !readBank(connection, bankSubjects, bankQuestions))
            return failed(PackageStatus::BankFailed, packagePath);
    }
    PackageOutcome outcome = failed(PackageStatus::Ok, packagePath);
    QStringList chosen;
    // Every unknown name is collected so all of them are reported together. A name asked for twice
    // is exported once.
    for (const QString& name : subjects) {
        if (!bankSubjects.contains(name))
            outcome.unknownSubjects.append(name);
        else if (!chosen.contains(name))
            chosen.append(name);
    }
    if (!outcome.unknownSubjects.isEmpty()) {
        outcome.status = PackageStatus::UnknownSubject;
        return outcome;
    }
    // An empty request means every bank subject, in the bank's order. Empty then means the bank
    // has no subjects.
    if (subjects.isEmpty())
        chosen = bankSubjects;
    if (chosen.isEmpty())
        return failed(PackageStatus::Empty, packagePath);

    // The folder of the database, with a trailing '/'; the stored lujing paths are resolved
    // against it.
    const QString runDir = QFileInfo(dbPath).absolutePath() + QLatin1Char('/');
    db::PackageWriter writer;
    if (!writer.create(packagePath))
        return failed(PackageStatus::WriteFailed, packagePath);
    QHash<QString, qint64> ids;
    for (const QString& name : chosen) {
        const qint64 id = writer.addSubject(name);
        // An id of 0 is taken as the writer's failure.
        if (id == 0)
            return failed(PackageStatus::WriteFailed, packagePath);
        ids.insert(name, id);
    }
    outcome.subjects = int(chosen.size());
    // These are pointers into bankQuestions, which the loop does not change; the bank's order is
    // kept and questions of other subjects are dropped.
    QList<const BankQuestion*> questions;
    for (const BankQuestion& q : bankQuestions)
        if (ids.contains(q.subject))
            questions.append(&q);
    qint64 done = 0;
    // The first call, with 0 done, lets the caller cancel before any picture is read. The total is
    // the number of chosen questions.
    if (!keepGoing(progress, 0, questions.size()))
        return failed(PackageStatus::Cancelled, packagePath);
    for (const BankQuestion* q : questions) {
        const QString picturePath = picture::resolveIn(runDir, q->stored);
        const QString file = fileNameOf(q->stored);
        // A question is written only when its picture resolves, is a jpg, png or bmp, and is no
        // larger than packageLimits().pictureBytes. Refused labels are reported, and the export
        // still ends with Ok.
        const bool readable = !picturePath.isEmpty() && !suffixFor(picture::checkedFormat(picturePath)).isEmpty() &&
                              QFileInfo(picturePath).size() <= db::packageLimits().pictureBytes;
        if (!readable) {
            outcome.refused.append(q->label);
        } else if (writer.addQuestion(ids.value(q->subject), q->label, q->number, file, picturePath)) {
            ++outcome.questions;
        } else {
            // Read whole when checked, then not: the disk or the package failed.
            outcome.refused.append(q->label);
        }
        if (!keepGoing(progress, ++done, questions.size()))
            return failed(PackageStatus::Cancelled, packagePath);
    }
    if (!writer.finish())
        return failed(PackageStatus::WriteFailed, packagePath);
    return outcome;
}

PackageOutcome importPackage(const QString& dbPath, const QString& runDir, const QString& packagePath,
                             const PackageProgress& progress)
{
    db::PackageReader reader;
    // Any open result other than Opened ends the import before the bank is touched.
    const PackageStatus status = statusOfOpen(reader.open(packagePath));
    if (status != PackageStatus::Ok)
        return failed(status, packagePath);
    QList<db::PackageSubject> subjects;
    QList<db::PackageQuestion> questions;
    // The whole package is read into memory first; a failure of either read counts as Damaged.
    if (!reader.readSubjects(subjects) || !reader.readQuestions(questions))
        return failed(PackageStatus::Damaged, packagePath);

    db::DbConnection connection;
    QStringList bankSubjects;
    QList<BankQuestion> bankQuestions;
    // This connection stays open until the return, because the transaction below uses it.
    if (!connection.connectAccess(dbPath) || !readBank(connection, bankSubjects, bankQuestions))
        return failed(PackageStatus::BankFailed, packagePath);
    // Always ends with a separator and uses '/' separators, so paths can be built by plain
    // concatenation.
    const QString dataDir = QDir::fromNativeSeparators(
        runDir.endsWith(QLatin1Char('/')) || runDir.endsWith(QLatin1Char('\\')) ? runDir : runDir + QLatin1Char('/'));
    // What the bank holds by subject and label: the files of those questions.
    QHash<QPair<QString, QString>, QStringList> known;
    for (const BankQuestion& q : bankQuestions)
        known[{q.subject, q.label}].append(picture::resolveIn(dataDir, q.stored));

    PackageOutcome outcome = failed(PackageStatus::Ok, packagePath);
    QHash<qint64, QString> subjectOf; // package id to name, for the subjects taken
    QStringList newSubjects;
    QSet<QString> seen;
    // A refused name leaves its id out of subjectOf, so its questions are refused later. Duplicate
    // names map several ids to one name, counted once: as known when the bank has it, or queued
    // once for insertion.
    for (const db::PackageSubject& s : subjects) {
        if (!fitsColumn(s.name, true)) {
            outcome.refusedSubjects.append(s.name);
            continue;
        }
        subjectOf.insert(s.id, s.name);
        if (seen.contains(s.name))
            continue;
        seen.insert(s.name);
        if (bankSubjects.contains(s.name))
            ++outcome.knownSubjects;
        else
            newSubjects.append(s.name);
    }

    removeOldStaging(dataDir);
    // The staging folder is named from the package's question ids only, and QTemporaryDir removes
    // it with whatever is still in it when the function returns.
    QTemporaryDir staging(dataDir + kStagingPrefix + QStringLiteral("XXXXXX"));
    if (!staging.isValid())
        return failed(PackageStatus::BankFailed, packagePath);
    QList<Incoming> incoming;
    // Folding case keeps two questions whose names differ only in case from taking one target on a
    // disk that ignores case.
    QSet<QString> claimed; // targets taken by this import, case folded
    qint64 done = 0;
    if (!keepGoing(progress, 0, questions.size()))
        return failed(PackageStatus::Cancelled, packagePath);
    for (const db::PackageQuestion& q : questions) {
        // Every path through the loop body calls this once per question, so done reaches the
        // total.
        const auto next = [&] { return keepGoing(progress, ++done, questions.size()); };
        if (!subjectOf.contains(q.subject) || !fitsColumn(q.label, true) || !fitsColumn(q.number, false)) {
            outcome.refused.append(q.label);
            if (!next())
                return failed(PackageStatus::Cancelled, packagePath);
            continue;
        }
        const QString staged = staging.filePath(QString::number(q.id));
        // A failed copy gives an empty format, and the question is refused like any picture of
        // another format.
        const QByteArray format = reader.copyPicture(q.id, staged) ? picture::checkedFormat(staged) : QByteArray();
        if (suffixFor(format).isEmpty()) {
            // Not a picture the program shows, or more than one may be.
            QFile::remove(staged);
            outcome.refused.append(q.label);
            if (!next())
                return failed(PackageStatus::Cancelled, packagePath);
            continue;
        }
        Incoming in;
        in.subject = subjectOf.value(q.subject);
        in.label = q.label;
        in.number = q.number;
        const QStringList& same = known.value({in.subject, in.label});
        // The same subject, the same label and identical bytes count as already in the bank. The
        // same label with a different picture is added.
        if (std::any_of(same.begin(), same.end(), [&](const QString& file) { return sameBytes(file, staged); })) {
            QFile::remove(staged);
            ++outcome.knownQuestions;
            if (!next())
                return failed(PackageStatus::Cancelled, packagePath);
            continue;
        }
        // A name whose suffix does not match the detected format gets one added: "photo.png"
        // holding jpeg bytes becomes "photo.png.jpg".
        QString name = safeFileName(fileNameOf(q.file));
        if (!hasPictureSuffix(name, format))
            name = safeFileName(name + QLatin1Char('.') + suffixFor(format));
        const QString folder = safeFileName(in.subject);
        const QString relative = kPictureFolder + QLatin1Char('/') + folder + QLatin1Char('/');
        const QFileInfo nameInfo(name);
        const QString base = nameInfo.completeBaseName();
        const QString suffix = nameInfo.suffix();
        // The first try is the name itself, then "base (2).suffix", "base (3).suffix", and so on.
        // Targets already claimed by this import are skipped.
        for (int n = 1;; ++n) {
            const QString candidate = n == 1 ? name : base + QStringLiteral(" (%1)").arg(n) + QLatin1Char('.') + suffix;
            const QString target = dataDir + relative + candidate;
            if (claimed.contains(target.toCaseFolded()))
                continue;
            // exists follows links, so isSymLink also treats a dangling link as taken. A taken
            // name holding identical bytes is reused: the staged copy is deleted, and because
            // staged stays empty Landing moves nothing for it.
            if (QFileInfo::exists(target) || QFileInfo(target).isSymLink()) {
                // The same picture already there (an earlier import of it) serves again.
                if (!sameBytes(target, staged))
                    continue;
                QFile::remove(staged);
            } else {
                in.staged = staged;
            }
            // Counted whenever a numbered name was used, also when that name's existing file is
            // reused.
            if (n > 1)
                ++outcome.renamed;
            in.target = target;
            // lujing is stored relative to the data folder, with native separators.
            in.stored = QDir::toNativeSeparators(relative + candidate);
            claimed.insert(target.toCaseFolded());
            break;
        }
        incoming.append(in);
        if (!next())
            return failed(PackageStatus::Cancelled, packagePath);
    }

    QStringList subjectTuples;
    for (const QString& name : newSubjects)
        subjectTuples.append(QStringLiteral("('") + db::quoted(name) + QStringLiteral("')"));
    QStringList questionTuples;
    for (const Incoming& q : incoming)
        questionTuples.append(questionTuple(q));
    // On the disk before the bank names them: a power cut after the commit
    // must not leave questions with empty pictures. All at once, after the
    // copies have started their writing.
    for (const Incoming& q : incoming)
        if (!q.staged.isEmpty() && !files::syncToDisk(q.staged))
            return failed(PackageStatus::BankFailed, packagePath);
    Landing landing;
    {
        db::DbTransaction transaction(connection);
        // The order is rows inserted, then pictures moved, then commit. A failure at any step
        // undoes the moves and returns BankFailed.
        const bool written =
            transaction.isActive() &&
            insertRows(connection, QStringLiteral("INSERT INTO kemu (name) VALUES "), subjectTuples) &&
            insertRows(connection, QStringLiteral("INSERT INTO tiku (kemu,tihao,tihaoid,lujing) VALUES "),
                       questionTuples);
        // The pictures are in place before the rows that name them count, so
        // the bank never names a picture that is not there.
        if (!written || !landing.land(incoming) || !transaction.commit()) {
            landing.undo();
            return failed(PackageStatus::BankFailed, packagePath);
        }
    }
    // subjects counts only the newly inserted subjects; questions counts every added row,
    // including those that reuse an existing file.
    outcome.subjects = int(newSubjects.size());
    outcome.questions = int(incoming.size());
    return outcome;
}

QString importQuestion(const QString& packagePath)
{
    // Only the package's file name is shown, not its folder.
    return QStringLiteral("是否把题库包“%1”中的科目和题目添加到题库？\n题库中已有的题目不会重复添加。")
        .arg(QFileInfo(packagePath).fileName());
}

QString exportReport(const PackageOutcome& outcome)
{
    const QString nothing = QStringLiteral("\n没有导出题库包。");
    // Every failure text ends with the same note that nothing was exported. The default case
    // covers WriteFailed and the package-opening statuses.
    switch (outcome.status) {
    case PackageStatus::Ok:
        break;
    case PackageStatus::Cancelled:
        return QStringLiteral("导出已取消。") + nothing;
    case PackageStatus::UnknownSubject:
        return QStringLiteral("题库中没有科目：") + text::namedFew(outcome.unknownSubjects, QStringLiteral("个")) +
               nothing;
    case PackageStatus::Empty:
        return QStringLiteral("题库中还没有科目，没有可以导出的题目！") + nothing;
    case PackageStatus::Occupied:
        return QStringLiteral("“%1”已经存在，而且不是题库包，没有覆盖它。请换一个文件名。")
                   .arg(QDir::toNativeSeparators(outcome.file)) +
               nothing;
    case PackageStatus::BankFailed:
        return QStringLiteral("无法读取题库！") + nothing;
    default:
        return QStringLiteral("无法写入题库包“%1”！").arg(QDir::toNativeSeparators(outcome.file)) + nothing;
    }
    QString report = QStringLiteral("导出执行情况：") + text::truthText(outcome.refused.isEmpty()) +
                     QStringLiteral("\n已导出科目 ") + text::decimalText(outcome.subjects) +
                     QStringLiteral(" 个、题目 ") + text::decimalText(outcome.questions) + QStringLiteral(" 题");
    // Refused labels follow the counts; the package's path always ends the report.
    if (!outcome.refused.isEmpty())
        report += QStringLiteral("；未能导出（图片找不到或不是图片）：") +
                  text::namedFew(outcome.refused, QStringLiteral("题"));
    return report + QStringLiteral("\n题库包：") + QDir::toNativeSeparators(outcome.file);
}

QString importReport(const PackageOutcome& outcome)
{
    const QString nothing = QStringLiteral("\n没有导入任何题目。");
    // Cancelled has its own text; every other failure takes failureText.
    if (outcome.status == PackageStatus::Cancelled)
        return QStringLiteral("导入已取消。") + nothing;
    if (outcome.status != PackageStatus::Ok)
        return failureText(outcome.status) + nothing;
    QString report = addedReport(outcome);
    // Pictures saved under a numbered name are reported after the added counts.
    if (outcome.renamed > 0)
        report += QStringLiteral("\n其中 ") + text::decimalText(outcome.renamed) +
                  QStringLiteral(" 张图片与已有的文件同名，已换了新文件名保存。");
    return report;
}

bool addedAnything(const PackageOutcome& outcome)
{
    return outcome.status == PackageStatus::Ok && (outcome.subjects > 0 || outcome.questions > 0);
}

} // namespace bank
