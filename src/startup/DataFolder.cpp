#include "startup/DataFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <filesystem>
#include <system_error>

#ifndef TARVIN_RESOURCE_RELPATH
#define TARVIN_RESOURCE_RELPATH "../share/tarvin"
#endif
// A file, relative to the executable, that only an installed copy has.
#ifndef TARVIN_INSTALLED_MARK
#define TARVIN_INSTALLED_MARK TARVIN_RESOURCE_RELPATH "/guide.html"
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

QString native(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// Why dir could not be made, told by what stands nearest to it: a file in
// the way, or a folder that refuses a new one.
QString causeOf(const QString& dir, const std::error_code& error)
{
    QString existing = dir;
    while (!QFileInfo(existing).exists() && !QFileInfo(existing).isSymLink()) {
        const QString parent = QFileInfo(existing).path();
        if (parent == existing)
            break;
        existing = parent;
    }
    if (QFileInfo(existing).exists() && !QFileInfo(existing).isDir())
        return QStringLiteral("“%1”是一个文件，不是文件夹。").arg(native(existing));
    if (error == std::errc::permission_denied || error == std::errc::operation_not_permitted)
        return QStringLiteral("没有在“%1”中新建文件夹的权限。").arg(native(existing));
    if (error == std::errc::read_only_file_system)
        return QStringLiteral("“%1”所在的磁盘是只读的。").arg(native(existing));
    if (error == std::errc::no_space_on_device)
        return QStringLiteral("磁盘已满。");
    return QStringLiteral("（%1）").arg(QString::fromLocal8Bit(error.message()));
}

// Makes dir with its parents; empty when it is there, else the cause.
QString makeFolder(const QString& dir)
{
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(dir.toStdU16String()), error);
    if (QFileInfo(dir).isDir())
        return QString();
    return causeOf(dir, error);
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

QString installedMark(const QString& exeDir)
{
    return QDir::cleanPath(exeDir + QStringLiteral("/" TARVIN_INSTALLED_MARK));
}

Facts readFacts(const QString& exeDir, const QString& chosen)
{
    Facts facts;
    facts.chosen = chosen;
    facts.exeDir = exeDir;
    facts.exeDirHasBank = QFileInfo(QDir(exeDir).filePath(kBank)).isFile();
    facts.exeDirWritable = QFileInfo(exeDir).isWritable();
    facts.installed = QFileInfo(installedMark(exeDir)).isFile();
    // Only the installed mode needs it; asking costs a look at the environment.
    if (chosen.isEmpty() && !facts.exeDirHasBank && (facts.installed || !facts.exeDirWritable)) {
        facts.userDataDir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        // Without HOME the location is made up below the root.
        facts.homeUnknown = QDir(QDir::homePath()) == QDir::root();
    }
    return facts;
}

Decision decide(const Facts& facts)
{
    Decision d;
    d.resourceDir = absoluteClean(facts.installed ? installedResourceDir(facts.exeDir) : facts.exeDir);
    if (!facts.chosen.isEmpty()) {
        d.mode = Mode::Chosen;
        d.dataDir = absoluteClean(facts.chosen);
    } else if (facts.exeDirHasBank || (facts.exeDirWritable && !facts.installed)) {
        d.mode = Mode::Portable;
        d.dataDir = absoluteClean(facts.exeDir);
    } else {
        d.mode = Mode::User;
        d.dataDir = absoluteClean(facts.userDataDir);
        d.homeUnknown = facts.homeUnknown;
    }
    return d;
}

bool prepare(const Decision& decision, QString* error)
{
    const QString cause =
        decision.dataDir.isEmpty() ? QStringLiteral("没有给出文件夹。") : makeFolder(decision.dataDir);
    if (!cause.isEmpty()) {
        if (error)
            *error =
                QStringLiteral("无法创建数据文件夹“%1”。").arg(native(decision.dataDir)) +
                (decision.homeUnknown ? QStringLiteral("找不到本用户的主文件夹：环境变量 HOME 没有设置。") : cause);
        return false;
    }
    const QDir data(decision.dataDir);
    const QDir resources(decision.resourceDir);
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
