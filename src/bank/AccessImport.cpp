/*
 * Reads an Access bank file whole through accessdb::readBankFile and either turns it into this
 * program's database or adds its rows to an existing one. Conversion writes the database template
 * into dbPath + ".conv", fills it in one transaction, syncs it, saves the Access bytes as dbPath +
 * ".bak" and only then puts the new file in dbPath's place. Import skips subjects whose name the
 * bank already has and questions whose subject, label and path it already has. Both drop rows the
 * columns cannot hold and list them in the outcome, and both build multi-row INSERT texts from
 * literal values. The global hook lets tests see each conversion step as it passes.
 */
#include "bank/AccessImport.h"

#include "base/TextConventions.h"
#include "db/Database.h"
#include "db/FileReplace.h"
#include "db/SystemFiles.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <limits>

namespace bank {

namespace {

// Rows per multi-row statement, as in the batch import.
constexpr int kRowsPerStatement = 200;
// The columns' limits in characters.
constexpr int kShortText = 10;
constexpr int kLongText = 255;

// Set by setConversionHook; while it is null, passed does nothing.
ConversionHook g_hook = nullptr;

void passed(ConversionStep step)
{
    if (g_hook)
        g_hook(step);
}

// The new database is built here, beside the bank, and only renamed onto dbPath once it is
// committed and synced.
QString convertingPath(const QString& dbPath)
{
    return dbPath + QStringLiteral(".conv");
}

QString backupPathOf(const QString& dbPath)
{
    return dbPath + QStringLiteral(".bak");
}

// The empty suffix removes the file itself; the others are the companions the database engine may
// leave beside it.
void removeWithJournals(const QString& path)
{
    for (const char* suffix : {"", "-journal", "-wal", "-shm"})
        QFile::remove(path + QLatin1String(suffix));
}

// Null becomes NULL, a 64-bit integer a bare number, a date-time a quoted 'yyyy-MM-dd HH:mm:ss'
// text, and everything else quoted text passed through db::quoted.
QString literal(const QVariant& value)
{
    if (value.isNull())
        return QStringLiteral("NULL");
    if (value.typeId() == QMetaType::LongLong)
        return QString::number(value.toLongLong());
    if (value.typeId() == QMetaType::QDateTime)
        return QLatin1Char('\'') + value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) +
               QLatin1Char('\'');
    return QLatin1Char('\'') + db::quoted(value.toString()) + QLatin1Char('\'');
}

QString truth(bool value)
{
    return value ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
}

// A null value always fits. The length is QString::size, so an 11-character subject name fails
// kShortText (10) and the row is refused.
bool fits(const QVariant& value, int limit)
{
    return value.isNull() || value.toString().size() <= limit;
}

// The rows the bank's columns cannot hold; the label first, as the batch
// import and the editor require it.
bool questionFits(const accessdb::Question& q)
{
    const QString label = q.tihao.toString();
    // An empty label is refused even when every other field fits.
    return !label.isEmpty() && label.size() <= kShortText && fits(q.kemu, kShortText) && fits(q.tihaoid, kShortText) &&
           fits(q.usetime, kLongText);
}

// Runs the tuples in statements of kRowsPerStatement rows each.
bool insertRows(db::DbConnection& connection, const QString& head, const QStringList& tuples)
{
    // For 450 tuples this runs three statements of 200, 200 and 50 rows and calls the hook after
    // each. An empty list runs none and returns true. The first failing statement stops the loop
    // and leaves the later ones unrun.
    for (qsizetype first = 0; first < tuples.size(); first += kRowsPerStatement) {
        if (!connection.executeSql(head + tuples.mid(first, kRowsPerStatement).join(QLatin1Char(','))))
            return false;
        passed(ConversionStep::RowsWritten);
    }
    return true;
}

// The value order must match kSubjectHead. A null id writes NULL, which leaves the ID to the
// engine; the import relies on that.
QString subjectTuple(const QVariant& id, const accessdb::Subject& s)
{
    return QLatin1Char('(') + literal(id) + QLatin1Char(',') + literal(s.name) + QLatin1Char(',') +
           literal(s.createtime) + QLatin1Char(')');
}

// The value order must match kQuestionHead; keyong goes in as TRUE or FALSE, not as a quoted text.
QString questionTuple(const QVariant& id, const accessdb::Question& q)
{
    return QLatin1Char('(') + literal(id) + QLatin1Char(',') + literal(q.kemu) + QLatin1Char(',') + literal(q.tihao) +
           QLatin1Char(',') + literal(q.tihaoid) + QLatin1Char(',') + literal(q.lujing) + QLatin1Char(',') +
           truth(q.keyong) + QLatin1Char(',') + literal(q.usetime) + QLatin1Char(')');
}

const QString kSubjectHead = QStringLiteral("INSERT INTO kemu (ID,name,createtime) VALUES ");
const QString kQuestionHead = QStringLiteral("INSERT INTO tiku (ID,kemu,tihao,tihaoid,lujing,keyong,usetime) VALUES ");

// The IDs the rows are written with, in order: each row keeps its own unless
// an earlier row took it or it has none, and those get new ones after the
// largest kept. All are settled before the insert: left to the engine, a new
// ID is one past the largest so far, which a later row may keep.
template <typename Row> QList<qint64> settledIds(const QList<const Row*>& rows)
{
    // Zero marks an ID not yet settled, which is why a stored ID of zero or below counts as
    // missing.
    QList<qint64> ids(rows.size(), 0);
    QSet<qint64> used;
    qint64 largest = 0;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QVariant& id = rows[i]->id;
        // Example: stored IDs [5, 5, null, 3, 0]. The first pass keeps 5 and 3 and leaves [5, 0,
        // 0, 3, 0], with largest 5.
        if (id.isNull() || id.toLongLong() <= 0 || used.contains(id.toLongLong()))
            continue;
        ids[i] = id.toLongLong();
        used.insert(ids[i]);
        largest = std::max(largest, ids[i]);
    }
    // If the largest kept ID is already the type's maximum, numbering restarts at 1, and the loop
    // below skips every used value.
    qint64 next = largest < std::numeric_limits<qint64>::max() ? largest + 1 : 1;
    for (qint64& id : ids) {
        if (id != 0)
            continue;
        // Continuing the example: next starts at 6, so the result is [5, 6, 7, 3, 8].
        while (used.contains(next))
            ++next;
        id = next++;
    }
    return ids;
}

QString subjectName(const accessdb::Subject& s)
{
    return s.name.toString();
}

// Writes the bank into the open, empty database of the template.
bool writeConverted(db::DbConnection& connection, const accessdb::Bank& bank, AccessOutcome& outcome)
{
    // Any early return leaves this transaction uncommitted, and the caller then gives the whole
    // conversion up.
    db::DbTransaction transaction(connection);
    if (!transaction.isActive())
        return false;
    QList<const accessdb::Subject*> subjects;
    for (const accessdb::Subject& s : bank.subjects) {
        // Refused subjects are left out before IDs are settled, so their IDs are free for
        // renumbered rows.
        if (fits(s.name, kShortText))
            subjects.append(&s);
        else
            outcome.refusedSubjects.append(subjectName(s));
    }
    QList<const accessdb::Question*> questions;
    for (const accessdb::Question& q : bank.questions) {
        if (questionFits(q))
            questions.append(&q);
        else
            outcome.refused.append(q.tihao.toString());
    }

    QStringList tuples;
    const QList<qint64> subjectIds = settledIds(subjects);
    for (qsizetype i = 0; i < subjects.size(); ++i)
        tuples.append(subjectTuple(subjectIds[i], *subjects[i]));
    if (!insertRows(connection, kSubjectHead, tuples))
        return false;
    // Counts are set only after their insert succeeded.
    outcome.subjects = int(tuples.size());

    tuples.clear();
    const QList<qint64> questionIds = settledIds(questions);
    for (qsizetype i = 0; i < questions.size(); ++i)
        tuples.append(questionTuple(questionIds[i], *questions[i]));
    if (!insertRows(connection, kQuestionHead, tuples))
        return false;
    outcome.questions = int(tuples.size());

    // The settings take the file's first config row, whatever its ID; a file
    // whose config has no row keeps the blank database's settings.
    if (const auto& s = bank.settings) {
        // An over-long picture folder is replaced by an empty text rather than refusing the whole
        // settings row.
        const QVariant imageaddr = fits(s->imageaddr, kLongText) ? s->imageaddr : QVariant(QString());
        // The update must change exactly one row, so the template must hold a config row with ID
        // 1; otherwise the conversion fails.
        if (!connection.executeSql(QStringLiteral("UPDATE config SET useimage=") + truth(s->useimage) +
                                   QStringLiteral(",imageaddr=") + literal(imageaddr) + QStringLiteral(",chongfu=") +
                                   truth(s->chongfu) + QStringLiteral(",jishi=") + truth(s->jishi) +
                                   QStringLiteral(",chuangkou=") + truth(s->chuangkou) +
                                   QStringLiteral(" WHERE ID=1")) ||
            connection.changes() != 1)
            return false;
        outcome.settings = true;
    }
    return transaction.commit();
}

// Keeps an earlier backup that differs from this file under a free numbered
// name, so that converting a second Access bank never loses the first one.
bool clearBackupName(const QString& backup, const QByteArray& bytes)
{
    // No earlier backup: the name is free.
    if (!QFileInfo::exists(backup))
        return true;
    // A pipe or a device of that name is set aside unread, as a file that differs.
    QFile old;
    // An earlier backup with exactly these bytes is the same bank, so it is left for writeWhole to
    // overwrite with identical content.
    if (sysfiles::openRegularFile(backup, old) == sysfiles::Opened::File && old.size() == bytes.size() &&
        old.readAll() == bytes)
        return true;
    old.close();
    // Tries backup + ".1" up to ".999" and takes the first free name; if all 999 are taken, the
    // conversion gives up.
    for (int n = 1; n < 1000; ++n) {
        const QString aside = backup + QLatin1Char('.') + QString::number(n);
        if (!QFileInfo::exists(aside))
            return QFile::rename(backup, aside);
    }
    return false;
}

// Ok has no failure text, so the empty string is returned for it.
QString readFailureText(accessdb::ReadStatus status)
{
    switch (status) {
    case accessdb::ReadStatus::Unreadable:
        return QStringLiteral("无法读取Access文件，它可能正被其他程序使用，或没有读取权限！");
    case accessdb::ReadStatus::NotAccess:
        return QStringLiteral("该文件不是Access数据库！");
    case accessdb::ReadStatus::Damaged:
        return QStringLiteral("Access文件已损坏，无法完整读取！");
    case accessdb::ReadStatus::NotBank:
        return QStringLiteral("该Access文件中没有题库（缺少kemu或tiku表）！");
    case accessdb::ReadStatus::TooLarge:
        // The limit is shown in whole MB, by integer division of kMaxBankBytes by 1024 × 1024.
        return QStringLiteral("该Access文件过大（超过%1 MB），无法读取！").arg(accessdb::kMaxBankBytes / (1024 * 1024));
    case accessdb::ReadStatus::Ok:
        break;
    }
    return {};
}

QString countsText(const QString& verb, const AccessOutcome& outcome)
{
    return verb + QStringLiteral("科目 ") + text::decimalText(outcome.subjects) + QStringLiteral(" 个、题目 ") +
           text::decimalText(outcome.questions) + QStringLiteral(" 题");
}

} // namespace

QString conversionQuestion()
{
    return QStringLiteral("检测到Access格式的题库，是否转换为本程序的格式？原文件将保留为tiku.mdb.bak");
}

void setConversionHook(ConversionHook hook)
{
    g_hook = hook;
}

// Also deletes backup + ".part", which a backup write cut short may have left.
void removeConversionLeftovers(const QString& dbPath)
{
    removeWithJournals(convertingPath(dbPath));
    QFile::remove(backupPathOf(dbPath) + QStringLiteral(".part"));
}

AccessOutcome convertAccessBank(const QString& dbPath)
{
    AccessOutcome outcome;
    accessdb::Bank bank;
    QByteArray bytes;
    // The whole file is read before anything is written, so a read failure leaves every file as it
    // was.
    outcome.read = accessdb::readBankFile(dbPath, bank, bytes);
    if (outcome.read != accessdb::ReadStatus::Ok)
        return outcome;

    // Clears what an earlier interrupted run left, so the template is written into a fresh file.
    removeConversionLeftovers(dbPath);
    const QString converting = convertingPath(dbPath);
    const QString backup = backupPathOf(dbPath);
    // Every failure after the read returns a fresh outcome: read Ok and written false, with the
    // counts and refusals dropped, so conversionReport shows the write failure text.
    const auto giveUp = [&]() {
        removeConversionLeftovers(dbPath);
        AccessOutcome failed;
        return failed;
    };

    {
        // The braces close the file before the database connection opens it.
        QFile blank;
        if (sysfiles::openRegularFile(converting, blank, sysfiles::Mode::Replace) != sysfiles::Opened::File ||
            !sysfiles::writeAt(blank, 0, db::databaseTemplate()))
            return giveUp();
    }
    passed(ConversionStep::TemplateWritten);
    {
        // The connection is closed at the end of this block, before the file is synced and
        // renamed.
        db::DbConnection connection;
        if (!connection.connectAccess(converting) || !writeConverted(connection, bank, outcome))
            return giveUp();
    }
    // The converted file must be on disk before the backup is written and the rename makes dbPath
    // depend on it.
    if (!files::syncToDisk(converting))
        return giveUp();
    passed(ConversionStep::Committed);

    // The Access bytes are saved only after the new database is complete, and before it replaces
    // them, so dbPath never loses its bank.
    if (!clearBackupName(backup, bytes) || !files::writeWhole(backup, bytes))
        return giveUp();
    passed(ConversionStep::BackupWritten);

    if (!files::replaceWith(converting, dbPath))
        return giveUp();
    passed(ConversionStep::Replaced);
    // The Access file never had a journal, but one left by an older database
    // of this name would be played into the new one on its first open.
    for (const char* suffix : {"-journal", "-wal", "-shm"})
        QFile::remove(dbPath + QLatin1String(suffix));
    // written is set only after the new database is at dbPath and stale journals are gone.
    outcome.written = true;
    outcome.backupPath = backup;
    return outcome;
}

AccessOutcome importAccessBank(const QString& dbPath, const QString& accessPath)
{
    AccessOutcome outcome;
    accessdb::Bank bank;
    QByteArray bytes;
    outcome.read = accessdb::readBankFile(accessPath, bank, bytes);
    if (outcome.read != accessdb::ReadStatus::Ok)
        return outcome;

    db::DbConnection connection;
    // A failed connection returns read Ok with written false, which importReport reports as a
    // write failure.
    if (!connection.connectAccess(dbPath))
        return outcome;
    QSet<QString> names;
    // Existing questions are keyed by the text of subject, label and path together; the ID plays
    // no part.
    QSet<QStringList> known;
    {
        db::DbRecordset rs;
        rs.bind(&connection);
        if (!rs.open(QStringLiteral("select name from kemu"), db::DbRecordset::Query))
            return outcome;
        // The variables are declared once and refilled for each row.
        for (QString name; !rs.isEof(); rs.moveNext()) {
            rs.readText(QStringLiteral("name"), name);
            names.insert(name);
        }
        if (!rs.open(QStringLiteral("select kemu, tihao, lujing from tiku"), db::DbRecordset::Query))
            return outcome;
        for (QString kemu, tihao, lujing; !rs.isEof(); rs.moveNext()) {
            rs.readText(QStringLiteral("kemu"), kemu);
            rs.readText(QStringLiteral("tihao"), tihao);
            rs.readText(QStringLiteral("lujing"), lujing);
            known.insert({kemu, tihao, lujing});
        }
    }

    // This outcome is returned only on success. Failures return outcome, which carries none of
    // these counts.
    AccessOutcome added;
    QStringList subjects;
    for (const accessdb::Subject& s : bank.subjects) {
        const QString name = subjectName(s);
        if (!fits(s.name, kShortText)) {
            added.refusedSubjects.append(name);
            continue;
        }
        // Name matching is exact text; a name already in the bank is counted as known, not added.
        if (names.contains(name)) {
            ++added.knownSubjects;
            continue;
        }
        // Adding the name here makes a subject repeated within the file come over only once,
        // unlike questions.
        names.insert(name);
        subjects.append(subjectTuple(QVariant(), s));
    }
    // Only what the bank held before counts as known: rows repeated within
    // the file come over as they are, as the conversion brings them.
    QStringList questions;
    for (const accessdb::Question& q : bank.questions) {
        if (!questionFits(q))
            added.refused.append(q.tihao.toString());
        else if (known.contains({q.kemu.toString(), q.tihao.toString(), q.lujing.toString()}))
            ++added.knownQuestions;
        else
            questions.append(questionTuple(QVariant(), q));
    }

    // Subjects and questions go in one transaction, so a failure in either leaves the bank without
    // both.
    db::DbTransaction transaction(connection);
    if (!transaction.isActive() || !insertRows(connection, kSubjectHead, subjects) ||
        !insertRows(connection, kQuestionHead, questions) || !transaction.commit())
        return outcome;
    added.subjects = int(subjects.size());
    added.questions = int(questions.size());
    added.written = true;
    return added;
}

QString conversionReport(const AccessOutcome& outcome)
{
    if (outcome.read != accessdb::ReadStatus::Ok)
        return readFailureText(outcome.read) + QStringLiteral("\n题库未转换，原文件未做任何更改。");
    if (!outcome.written)
        return QStringLiteral("无法在数据文件夹中写入新题库！\n题库未转换，原文件未做任何更改。");
    // The success flag reads false when any subject or question was refused, even though the rest
    // were converted.
    QString report = QStringLiteral("转换执行情况：") + text::truthText(!refusedAny(outcome)) + QLatin1Char('\n') +
                     countsText(QStringLiteral("已转换"), outcome);
    if (refusedAny(outcome))
        report += QStringLiteral("；未能转换：") + namedRefusals(outcome);
    // Only the backup's file name is shown, not its folder.
    return report + QStringLiteral("\n原文件已保留为") + QFileInfo(outcome.backupPath).fileName();
}

QString importReport(const AccessOutcome& outcome)
{
    if (outcome.read != accessdb::ReadStatus::Ok)
        return readFailureText(outcome.read) + QStringLiteral("\n没有导入任何题目。");
    if (!outcome.written)
        return QStringLiteral("题库写入失败！\n没有导入任何题目。");
    return addedReport(outcome);
}

// An import whose rows were all known or refused is written but reports false here.
bool addedAnything(const AccessOutcome& outcome)
{
    return outcome.written && (outcome.subjects > 0 || outcome.questions > 0);
}

} // namespace bank
