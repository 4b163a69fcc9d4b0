/*
 * The Edit page's batch form lays out its controls and wires five buttons to its methods. Choosing
 * files stores their paths in m_batchSelection. Importing inserts them under the trimmed subject
 * through insertQuestions, shows reportText's summary, clears the selection and reloads the
 * question list, so each choice feeds one import. The Access and package buttons hand their work
 * to functions of other files and reload the subject and question lists when the bank changed.
 */
#include "bank/BatchForm.h"

#include "bank/AccessImport.h"
#include "bank/FormWidgets.h"
#include "bank/PackageTransfer.h"
#include "bank/QuestionStore.h"
#include "base/AppState.h"
#include "base/Navigation.h"
#include "base/TextConventions.h"
#include "db/Database.h"
#include "seams/Dialogs.h"

namespace bank {

BatchForm::BatchForm(Navigation& navigation, QWidget* parent)
    : QGroupBox(QStringLiteral("批量添加"), parent), m_navigation(&navigation)
{
    form::setUpGroup(this, "分组框_批量添加", QRect(360, 15, 450, 268));
    form::plainLabel(this, QStringLiteral("选择科目："), QRect(141, 74, 80, 28));
    m_subject = form::subjectCombo(this, "组合框_科目_批量添加", QRect(221, 74, 100, 28));
    QPushButton* choose = form::button(this, "超级按钮_批量添加", QStringLiteral("选择题目"), QRect(95, 165, 100, 40));
    QPushButton* import =
        form::button(this, "超级按钮_批量添加_添加", QStringLiteral("批量添加"), QRect(221, 165, 100, 40));

    // Not in the original form: one row of three under the two designed
    // buttons, in the group's empty lower part, across the group.
    QPushButton* access =
        form::button(this, "超级按钮_导入Access题库", QStringLiteral("导入Access题库"), QRect(20, 215, 130, 36));
    QPushButton* importButton =
        form::button(this, "超级按钮_导入题库包", QStringLiteral("导入题库包"), QRect(160, 215, 130, 36));
    QPushButton* exportButton =
        form::button(this, "超级按钮_导出题库包", QStringLiteral("导出题库包"), QRect(300, 215, 130, 36));

    connect(choose, &QPushButton::clicked, this, &BatchForm::chooseBatchFiles);
    connect(import, &QPushButton::clicked, this, &BatchForm::importBatch);
    connect(access, &QPushButton::clicked, this, &BatchForm::importAccessBank);
    connect(importButton, &QPushButton::clicked, this, &BatchForm::importBankPackage);
    connect(exportButton, &QPushButton::clicked, this, &BatchForm::exportBankPackage);
}

void BatchForm::chooseBatchFiles()
{
    m_batchSelection = dialogs::openFileNames(QStringLiteral("批量添加题目"), appState().runDir);
}

// Example: chosen 3, added 2 and one refused path ending in 语文03.jpg give the result text for
// false, then "已添加 2 题；未能添加：", then namedFew over the names fileNameOf takes from the refused
// paths.
QString BatchForm::reportText(int chosen, int added, const QStringList& refused)
{
    // Zero chosen never counts as done, even though nothing was refused.
    const bool allInserted = chosen > 0 && refused.isEmpty();
    QString report = QStringLiteral("批量执行情况：") + text::truthText(allInserted);
    // Nothing chosen has nothing to account for: the result alone.
    if (allInserted || chosen == 0)
        return report;
    report += QStringLiteral("\n已添加 ") + text::decimalText(added) + QStringLiteral(" 题；未能添加：");
    QStringList names;
    for (const QString& path : refused)
        names.append(fileNameOf(path));
    return report + text::namedFew(names, QStringLiteral("个文件"));
}

void BatchForm::importBatch()
{
    db::openSession();
    const QString subject = text::trimBlanks(m_subject->currentText());
    const BatchOutcome outcome = insertQuestions(subject, m_batchSelection);
    // The count comes from the selection, not from what insertQuestions saw; added and refused
    // come from the outcome.
    dialogs::message(reportText(int(m_batchSelection.size()), outcome.added, outcome.refused), QStringLiteral("提醒"),
                     dialogs::StyleInfo);
    // The selection is cleared after every import, so a second click without a new choice reports
    // zero chosen.
    m_batchSelection.clear();
    m_navigation->reloadQuestionList();
    db::closeAll();
}

void BatchForm::importAccessBank()
{
    const QString file =
        dialogs::openFileName(QStringLiteral("导入Access题库"), appState().runDir, dialogs::accessFilter());
    // A cancelled dialog ends here with no message.
    if (file.isEmpty())
        return;
    const AccessOutcome outcome = bank::importAccessBank(appState().dbPath, file);
    dialogs::message(importReport(outcome), QStringLiteral("提醒"),
                     outcome.written ? dialogs::StyleInfo : dialogs::StyleWarning);
    // Subjects may have come in with the questions, so both lists reload, and only after a write.
    if (outcome.written) {
        m_navigation->reloadSubjectLists();
        m_navigation->reloadQuestionList();
    }
}

void BatchForm::importBankPackage()
{
    const QString file = dialogs::openFileName(QStringLiteral("导入题库包"), packageFolder(), packageFilter());
    if (!file.isEmpty())
        importPackageShown(file, *m_navigation);
}

void BatchForm::exportBankPackage()
{
    // exportPackageAsked preticks this subject only when the bank has a subject of exactly this
    // name; otherwise every subject starts ticked.
    exportPackageAsked(text::trimBlanks(m_subject->currentText()));
}

} // namespace bank
