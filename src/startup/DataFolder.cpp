#include "startup/DataFolder.h"

#include "db/FileReplace.h"
#include "db/SystemFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringDecoder>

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
// Beside the executable, written by the installer.
const QString kInstallerChoice = QStringLiteral("题库位置.txt");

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

// The installer writes UTF-16 with a byte-order mark; a copy saved by hand
// in Notepad may be UTF-8, with or without one, or in the code page.
QString decodeChoice(const QByteArray& bytes)
{
    if (bytes.startsWith("\xFF\xFE"))
        return QStringDecoder(QStringConverter::Utf16LE).decode(bytes);
    QStringDecoder utf8(QStringConverter::Utf8);
    const QString text = utf8.decode(bytes);
    return utf8.hasError() ? QString::fromLocal8Bit(bytes) : text;
}

// Why the choice file gives no folder; empty when it gives one.
QString readChoice(const QString& file, QString* folder)
{
    // Only a regular file is opened: a pipe by that name would block the start.
    QFile in;
    sysfiles::Cause cause = sysfiles::Cause::None;
    if (sysfiles::openRegularFile(file, in, sysfiles::Mode::Read, &cause) != sysfiles::Opened::File)
        return sysfiles::causeText(cause) + QStringLiteral("。");
    // A folder's path is short; the rest of a large file is not looked at.
    const QStringList lines = decodeChoice(in.read(64 * 1024)).split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        const QString path = line.trimmed();
        if (path.isEmpty())
            continue;
        if (!QDir::isAbsolutePath(path))
            return QStringLiteral("其中的“%1”不是完整的路径。").arg(path);
        *folder = path;
        return QString();
    }
    return QStringLiteral("它是空的。");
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
    } else if (source.isFile() && !QFileInfo::exists(to) && !QFileInfo(to).isSymLink()) {
        files::copyRegularFile(from, to);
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

QString installerChoiceFile(const QString& exeDir)
{
    return QDir(exeDir).filePath(kInstallerChoice);
}

void readInstallerChoice(const QString& exeDir, Facts& facts)
{
    const QString file = installerChoiceFile(exeDir);
    const QFileInfo info(file);
    if (!info.exists() && !info.isSymLink())
        return;
    QString folder;
    const QString cause = readChoice(file, &folder);
    if (cause.isEmpty()) {
        facts.installerChoice = folder;
        return;
    }
    // Another folder in its place would put the bank where the teacher
    // chose not to have it (on a drive restored at every start, say).
    facts.installerChoiceProblem =
        QStringLiteral("无法从“%1”读出安装时选定的题库保存位置：%2请重新运行安装程序，选好题库保存位置。")
            .arg(native(file), cause);
}

Facts readFacts(const QString& exeDir, const QString& chosen)
{
    Facts facts;
    facts.chosen = chosen;
    facts.exeDir = exeDir;
    facts.exeDirHasBank = QFileInfo(QDir(exeDir).filePath(kBank)).isFile();
    facts.exeDirWritable = QFileInfo(exeDir).isWritable();
    facts.installed = QFileInfo(installedMark(exeDir)).isFile();
    if (chosen.isEmpty())
        readInstallerChoice(exeDir, facts);
    const bool installerChose = !facts.installerChoice.isEmpty() || !facts.installerChoiceProblem.isEmpty();
    // Only the installed mode needs it; asking costs a look at the environment.
    if (chosen.isEmpty() && !installerChose && !facts.exeDirHasBank && (facts.installed || !facts.exeDirWritable)) {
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
    } else if (!facts.installerChoice.isEmpty() || !facts.installerChoiceProblem.isEmpty()) {
        d.mode = Mode::Installer;
        if (facts.installerChoiceProblem.isEmpty())
            d.dataDir = absoluteClean(facts.installerChoice);
        else
            d.problem = facts.installerChoiceProblem;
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
    if (!decision.problem.isEmpty()) {
        if (error)
            *error = decision.problem;
        return false;
    }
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
    case Mode::Installer:
        return QStringLiteral("安装时选定的题库保存位置");
    case Mode::Portable:
        return QStringLiteral("便携方式：程序所在的文件夹");
    case Mode::User:
        return QStringLiteral("本用户的数据文件夹");
    }
    return QString();
}

} // namespace datafolder
