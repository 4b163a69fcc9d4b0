#pragma once
// 导出题库包 and 导入题库包 as the teacher works them: the subject chooser
// and the file dialogs, the work with its progress dialog on a worker
// thread, and the report in a box. The work itself is BankPackage's.

#include "bank/BankPackage.h"

#include <QString>
#include <QStringList>

class Navigation;

namespace bank {

// The name the save dialog offers for the chosen subjects: one subject's
// name, two joined, or the first two and how many; "全部科目" for every
// subject of a bank with several; made safe as a file name.
QString suggestedPackageName(const QStringList& chosen, bool all);

// Where the package dialogs open: the folder of the package last saved or
// opened in this run, else the desktop, else the data folder.
QString packageFolder();

// 导出题库包: the subjects (preselected ticked, every one when it is no
// subject of the bank), the file, the export, its report.
void exportPackageAsked(const QString& preselected);

// The package added to the bank with its progress dialog, the report in a
// box, and the subject lists and the question list reloaded when it added
// anything.
PackageOutcome importPackageShown(const QString& packagePath, Navigation& navigation);

} // namespace bank
