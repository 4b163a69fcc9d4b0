#include "bank/BankBackup.h"

#include "db/Database.h"
#include "db/FileReplace.h"
#include "seams/Clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>

#include <algorithm>

namespace bank {
namespace {

// Group 1 the date and time, group 2 the number within one second (none for
// the first), group 3 the ending of a copy cut short.
const QRegularExpression& backupName()
{
    static const QRegularExpression pattern(
        QStringLiteral("^tiku-(\\d{8}-\\d{6})(?:_(\\d{1,4}))?\\.mdb(\\.part(?:-journal)?)?$"));
    return pattern;
}

QString nameFor(const QString& stamp, int number)
{
    return number == 1 ? QStringLiteral("tiku-%1.mdb").arg(stamp)
                       : QStringLiteral("tiku-%1_%2.mdb").arg(stamp).arg(number);
}

// Another file, a part of a copy or its journal, already holds the name:
// making the copy would remove the last two. A link counts, even one that
// leads nowhere.
bool taken(const QDir& folder, const QString& name)
{
    for (const QString& ending : {QString(), QStringLiteral(".part"), QStringLiteral(".part-journal")}) {
        const QFileInfo entry(folder.filePath(name + ending));
        if (entry.exists() || entry.isSymLink())
            return true;
    }
    return false;
}

// A file the database engine cannot read as a database, copied as it is;
// never a pipe or a device in the bank's place, which would hold the window.
// *why names the file at fault and the cause.
bool copyBytes(const QString& from, const QString& to, QString* why)
{
    const QString part = to + QStringLiteral(".part");
    QFile::remove(part);
    sysfiles::Cause cause = sysfiles::Cause::None;
    QString failed;
    if (!files::copyRegularFile(from, part, &cause, &failed))
        *why = (failed == from ? QStringLiteral("无法读取：") + QDir::toNativeSeparators(from)
                               : QStringLiteral("无法写入：") + QDir::toNativeSeparators(to)) +
               QStringLiteral("（%1）").arg(sysfiles::causeText(cause));
    else if (files::syncToDisk(part) && files::replaceWith(part, to))
        return true;
    QFile::remove(part);
    return false;
}

// Whether the backup folder lies in the data folder, also where it is a
// link (a symbolic link, or on Windows a junction): pruning through a link
// that leads elsewhere could remove what belongs to someone else.
bool liesInDataFolder(const QDir& folder, const QString& dataFolder)
{
    const QString inside = QFileInfo(folder.path()).canonicalFilePath();
    QString data = QFileInfo(dataFolder).canonicalFilePath();
    if (inside.isEmpty() || data.isEmpty())
        return false;
    if (!data.endsWith(QLatin1Char('/')))
        data += QLatin1Char('/');
    return inside.startsWith(data);
}

// A file of the folder that the program wrote itself: no link, and a database
// that carries the backups' mark. A name alone proves nothing: any file may
// take a copy's name, and another program's may be a database too.
bool isOwnCopy(const QDir& folder, const QString& name)
{
    const QFileInfo entry(folder.filePath(name));
    if (entry.isSymLink() || entry.isJunction() || !entry.isFile())
        return false;
    return db::applicationIdOf(entry.filePath()) == db::kBackupApplicationId;
}

// Removes the program's own copies older than the last kBackupsKept (the one
// just made is always kept, even when the clock was set back) and the copies
// that a crash kept from their names (marked, so whole: the mark is the last
// thing written) with their engine's journal. A part without the mark, cut
// short before it, stays: nothing tells it from another's file of that name.
// So do all other files of the folder, and everything when the folder leads
// out of the data folder.
void prune(const QDir& folder, const QString& made, const QString& dataFolder)
{
    if (!liesInDataFolder(folder, dataFolder))
        return;
    struct Copy {
        QString stamp;
        int number;
        QString name;
    };
    std::vector<Copy> copies;
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        const QRegularExpressionMatch match = backupName().match(name);
        if (!match.hasMatch() || match.captured(3) == QLatin1String(".part-journal") || !isOwnCopy(folder, name))
            continue;
        if (!match.captured(3).isEmpty()) {
            const QFileInfo journal(folder.filePath(name + QStringLiteral("-journal")));
            if (QFile::remove(folder.filePath(name)) && journal.isFile() && !journal.isSymLink())
                QFile::remove(journal.filePath());
            continue;
        }
        if (name != made)
            copies.push_back({match.captured(1), match.captured(2).isEmpty() ? 1 : match.captured(2).toInt(), name});
    }
    std::sort(copies.begin(), copies.end(), [](const Copy& a, const Copy& b) {
        return a.stamp != b.stamp ? a.stamp > b.stamp : a.number > b.number;
    });
    for (size_t i = kBackupsKept - 1; i < copies.size(); ++i)
        QFile::remove(folder.filePath(copies[i].name));
}

} // namespace

QString backupFolder(const QString& dataFolder)
{
    return QDir(dataFolder).filePath(QStringLiteral("备份"));
}

BankBackup backUpBank(const QString& dbPath, const QString& dataFolder)
{
    BankBackup backup;
    const QString folderPath = backupFolder(dataFolder);
    backup.path = folderPath;
    if (!QDir().mkpath(folderPath))
        return backup;
    const QDir folder(folderPath);
    const QString stamp = QLocale::c().toString(Clock::instance().now(), QStringLiteral("yyyyMMdd-HHmmss"));
    QString name;
    for (int number = 1; number < 10000 && name.isEmpty(); ++number) {
        if (!taken(folder, nameFor(stamp, number)))
            name = nameFor(stamp, number);
    }
    if (name.isEmpty())
        return backup;
    backup.path = folder.filePath(name);

    db::CopyResult copied = db::copyDatabase(dbPath, backup.path, db::kBackupApplicationId);
    if (copied == db::CopyResult::NotADatabase)
        copied = copyBytes(dbPath, backup.path, &backup.cause) ? db::CopyResult::Copied : db::CopyResult::Failed;
    switch (copied) {
    case db::CopyResult::Copied:
        backup.result = BankBackup::Made;
        prune(folder, name, dataFolder);
        break;
    case db::CopyResult::Held:
        backup.result = BankBackup::Held;
        break;
    default:
        backup.result = BankBackup::Failed;
        break;
    }
    return backup;
}

} // namespace bank
