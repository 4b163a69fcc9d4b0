/*
 * Chooses where the teacher's data lives and prepares it. readFacts gathers what the disk says
 * about the executable's folder, decide turns those facts into a mode and two folders, and prepare
 * creates the data folder and seeds it from the resources. A folder named on the command line
 * wins. Otherwise the executable's folder is used when it holds a bank, or when it is writable and
 * not installed. Otherwise the user's data folder is used.
 */
#include "app/DataFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#ifndef TARVIN_RESOURCE_RELPATH
#define TARVIN_RESOURCE_RELPATH "../share/tarvin"
#endif

namespace datafolder {

namespace {
const QString kBank = QStringLiteral("tiku.mdb");
const QString kBackground = QStringLiteral("main.jpg");
const QString kSamples = QStringLiteral("示例题库");

QString absoluteClean(const QString& dir)
{
    return QDir::cleanPath(QDir(dir).absolutePath());
}

// Copies what is missing only: a file the teacher already has is theirs.
void copyMissing(const QString& from, const QString& to)
{
    const QFileInfo source(from);
    if (source.isDir()) {
        if (!QDir().mkpath(to))
            return;
        const QDir dir(from);
        for (const QString& name : dir.entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot))
            copyMissing(dir.filePath(name), QDir(to).filePath(name));
    } else if (source.isFile() && !QFileInfo::exists(to)) {
        QFile::copy(from, to);
    }
}
} // namespace

QString installedResourceDir(const QString& exeDir)
{
    return QDir::cleanPath(exeDir + QLatin1Char('/') + QStringLiteral(TARVIN_RESOURCE_RELPATH));
}

Facts readFacts(const QString& exeDir, const QString& chosen)
{
    Facts facts;
    facts.chosen = chosen;
    facts.exeDir = exeDir;
    facts.exeDirHasBank = QFileInfo(QDir(exeDir).filePath(kBank)).isFile();
    facts.exeDirWritable = QFileInfo(exeDir).isWritable();
    // The program counts as installed when guide.html sits in the resource folder found relative
    // to the executable.
    facts.installed = QFileInfo(installedResourceDir(exeDir) + QStringLiteral("/guide.html")).isFile();
    // Only the installed mode needs it; asking costs a look at the environment.
    if (chosen.isEmpty() && !facts.exeDirHasBank && (facts.installed || !facts.exeDirWritable))
        facts.userDataDir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return facts;
}

Decision decide(const Facts& facts)
{
    Decision d;
    // Resources come from the installed share folder when present, else from the executable's
    // folder, whatever the data mode.
    d.resourceDir = absoluteClean(facts.installed ? installedResourceDir(facts.exeDir) : facts.exeDir);
    if (!facts.chosen.isEmpty()) {
        d.mode = Mode::Chosen;
        d.dataDir = absoluteClean(facts.chosen);
    } else if (facts.exeDirHasBank || (facts.exeDirWritable && !facts.installed)) {
        d.mode = Mode::Portable;
        d.dataDir = absoluteClean(facts.exeDir);
    } else {
        d.mode = Mode::User;
        // userDataDir is set only when readFacts asked for it, and readFacts asks under exactly
        // the conditions that lead to this branch.
        d.dataDir = absoluteClean(facts.userDataDir);
    }
    return d;
}

bool prepare(const Decision& decision, QString* error)
{
    if (decision.dataDir.isEmpty() || !QDir().mkpath(decision.dataDir) || !QFileInfo(decision.dataDir).isDir()) {
        if (error)
            *error = QStringLiteral("无法创建数据文件夹“%1”。").arg(QDir::toNativeSeparators(decision.dataDir));
        return false;
    }
    const QDir data(decision.dataDir);
    const QDir resources(decision.resourceDir);
    // A folder that already has a bank, or one that is itself the resource folder, is left as it
    // is; otherwise only a missing background and missing samples are copied.
    if (data.exists(kBank) || data == resources)
        return true;
    copyMissing(resources.filePath(kBackground), data.filePath(kBackground));
    copyMissing(resources.filePath(kSamples), data.filePath(kSamples));
    return true;
}

QString describe(Mode mode)
{
    switch (mode) {
    case Mode::Chosen:
        return QStringLiteral("命令行指定");
    case Mode::Portable:
        return QStringLiteral("便携方式：程序所在的文件夹");
    case Mode::User:
        return QStringLiteral("本用户的数据文件夹");
    }
    return QString();
}

} // namespace datafolder
