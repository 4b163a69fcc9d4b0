/*
 * Package export and import as the user sees them. Export reads the bank's subject names, lets
 * SubjectChooser pick some, and suggests a file name in packageFolder. It then runs exportPackage
 * under a progress window and reports the result. Import closes every connection, runs
 * importPackage the same way and reloads the lists when something was added. Both remember the
 * package's folder in g_lastFolder for the next dialog of this run.
 */
#include "bank/PackageTransfer.h"

#include "bank/SubjectChooser.h"
#include "base/AppState.h"
#include "base/Navigation.h"
#include "db/Database.h"
#include "seams/Dialogs.h"
#include "subjects/SubjectLists.h"
#include "widgets/WorkProgress.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace bank {
namespace {
QString g_lastFolder; // of the package last saved or opened in this run

void rememberFolder(const QString& packagePath)
{
    g_lastFolder = QFileInfo(packagePath).absolutePath();
}

QStringList bankSubjects()
{
    QStringList names;
    for (const subjects::Subject& subject : subjects::readSubjects())
        names.append(subject.name);
    // Every connection is closed after the names are read.
    db::closeAll();
    return names;
}

dialogs::Style styleOf(bool done)
{
    return done ? dialogs::StyleInfo : dialogs::StyleWarning;
}
} // namespace

// Examples: all of several subjects gives 全部科目; one or two chosen are joined with 、; three not all
// chosen, 语文、数学、英语, give 语文、数学等3个科目. The package suffix is appended before safeFileName.
QString suggestedPackageName(const QStringList& chosen, bool all)
{
    QString name;
    if (all && chosen.size() > 1)
        name = QStringLiteral("全部科目");
    else if (chosen.size() <= 2)
        name = chosen.join(QStringLiteral("、"));
    else
        name = QStringLiteral("%1、%2等%3个科目").arg(chosen.at(0), chosen.at(1)).arg(chosen.size());
    return safeFileName(name + u'.' + packageSuffix());
}

QString packageFolder()
{
    // Tried in order: the folder last used, if it is still a folder, then the desktop, then the
    // run folder.
    if (!g_lastFolder.isEmpty() && QFileInfo(g_lastFolder).isDir())
        return g_lastFolder;
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    if (!desktop.isEmpty() && QFileInfo(desktop).isDir())
        return desktop;
    return appState().runDir;
}

void exportPackageAsked(const QString& preselected)
{
    const QStringList names = bankSubjects();
    // An empty bank gets the Empty report without a chooser.
    if (names.isEmpty()) {
        PackageOutcome nothing;
        nothing.status = PackageStatus::Empty;
        dialogs::message(exportReport(nothing), QStringLiteral("提醒"), dialogs::StyleWarning);
        return;
    }
    // The preselected subject alone is ticked when the bank has it; otherwise every subject starts
    // ticked.
    SubjectChooser chooser(names, names.contains(preselected) ? QStringList{preselected} : names,
                           QApplication::activeWindow());
    if (chooser.exec() != QDialog::Accepted)
        return;
    const QStringList chosen = chooser.chosen();
    const bool all = chooser.allChosen();

    const QString suggested = QDir(packageFolder()).filePath(suggestedPackageName(chosen, all));
    QString file = dialogs::saveFileName(QStringLiteral("导出题库包"), suggested, packageFilter());
    if (file.isEmpty())
        return;
    // The dialog adds the suffix to a name typed without one; one typed with
    // another suffix gets it too, or the package could not be opened by a
    // double-click. The dialog asked about the name typed: asked again.
    if (!looksLikePackage(file)) {
        file += u'.' + packageSuffix();
        if (QFileInfo::exists(file) &&
            dialogs::message(QStringLiteral("%1 已存在，要替换它吗？").arg(QDir::toNativeSeparators(file)),
                             QStringLiteral("导出题库包"), dialogs::StyleYesNoDefaultNo) != dialogs::AnswerYes)
            return;
    }
    // The folder is remembered once the name is settled and before the export runs, so a failed
    // export still moves the next dialog here.
    rememberFolder(file);

    const QString dbPath = appState().dbPath;
    // Every subject of the bank when all are ticked.
    const QStringList asked = all ? QStringList() : chosen;
    PackageOutcome outcome;
    workprogress::run(
        QStringLiteral("导出题库包"), QStringLiteral("正在导出题目……"),
        [&](const workprogress::Report& report) { outcome = exportPackage(dbPath, file, asked, report); });
    // Warning style for every status but Ok.
    dialogs::message(exportReport(outcome), QStringLiteral("提醒"), styleOf(outcome.status == PackageStatus::Ok));
}

PackageOutcome importPackageShown(const QString& packagePath, Navigation& navigation)
{
    rememberFolder(packagePath);
    const QString dbPath = appState().dbPath;
    const QString runDir = appState().runDir;
    // The bank is written by the work's own connection.
    db::closeAll();
    PackageOutcome outcome;
    workprogress::run(
        QStringLiteral("导入题库包"), QStringLiteral("正在导入题目……"),
        [&](const workprogress::Report& report) { outcome = importPackage(dbPath, runDir, packagePath, report); });
    const bool added = addedAnything(outcome);
    dialogs::message(importReport(outcome), QStringLiteral("提醒"), styleOf(added));
    // Lists reload only when addedAnything says the import wrote something.
    if (added) {
        navigation.reloadSubjectLists();
        navigation.reloadQuestionList();
    }
    return outcome;
}

} // namespace bank
