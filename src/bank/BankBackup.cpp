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

// Another file, or a part of a copy, already holds the name.
bool taken(const QDir& folder, const QString& name)
{
    return QFileInfo::exists(folder.filePath(name)) ||
           QFileInfo::exists(folder.filePath(name + QStringLiteral(".part")));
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

// Removes the copies older than the last kBackupsKept (the one just made is
// always kept, even when the clock was set back) and what copies cut short
// by a crash left. Other files in the folder are the user's and stay.
void prune(const QDir& folder, const QString& made)
{
    struct Copy {
        QString stamp;
        int number;
        QString name;
    };
    std::vector<Copy> copies;
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden)) {
        const QRegularExpressionMatch match = backupName().match(name);
        if (!match.hasMatch())
            continue;
        if (!match.captured(3).isEmpty()) {
            QFile::remove(folder.filePath(name));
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

    db::CopyResult copied = db::copyDatabase(dbPath, backup.path);
    if (copied == db::CopyResult::NotADatabase)
        copied = copyBytes(dbPath, backup.path, &backup.cause) ? db::CopyResult::Copied : db::CopyResult::Failed;
    switch (copied) {
    case db::CopyResult::Copied:
        backup.result = BankBackup::Made;
        prune(folder, name);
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
