/*
 * Turns an ImportTally into report text; the counts part always shows, and the refused part shows
 * only when refusedAny finds a refusal.
 */
#include "bank/ImportReport.h"

#include "base/TextConventions.h"

namespace bank {

bool refusedAny(const ImportTally& tally)
{
    return !tally.refused.isEmpty() || !tally.refusedSubjects.isEmpty();
}

QString namedRefusals(const ImportTally& tally)
{
    QStringList labels;
    for (const QString& label : tally.refused)
        labels.append(label.isEmpty() ? QStringLiteral("（无题号）") : label);
    if (tally.refusedSubjects.isEmpty())
        return text::namedFew(labels, QStringLiteral("题"));
    QString list = QStringLiteral("科目 ") + text::namedFew(tally.refusedSubjects, QStringLiteral("个"));
    if (!labels.isEmpty())
        list += QStringLiteral("，题目 ") + text::namedFew(labels, QStringLiteral("题"));
    return list;
}

QString addedReport(const ImportTally& tally)
{
    // Example: subjects 1, questions 5, knownQuestions 2 and one refused label give the result
    // text for false, then "\n已添加科目 1 个、题目 5 题（相同题目 2 题已有，未重复添加）；未能添加：", then the label list.
    QString report = QStringLiteral("导入执行情况：") + text::truthText(!refusedAny(tally)) +
                     QStringLiteral("\n已添加科目 ") + text::decimalText(tally.subjects) +
                     QStringLiteral(" 个、题目 ") + text::decimalText(tally.questions) + QStringLiteral(" 题");
    QStringList known;
    if (tally.knownSubjects > 0)
        known << QStringLiteral("同名科目 ") + text::decimalText(tally.knownSubjects) + QStringLiteral(" 个");
    if (tally.knownQuestions > 0)
        known << QStringLiteral("相同题目 ") + text::decimalText(tally.knownQuestions) + QStringLiteral(" 题");
    // Known counts of zero are left out; with both at zero the bracket disappears.
    if (!known.isEmpty())
        report += QStringLiteral("（") + known.join(QStringLiteral("、")) + QStringLiteral("已有，未重复添加）");
    if (refusedAny(tally))
        report += QStringLiteral("；未能添加：") + namedRefusals(tally);
    return report;
}

} // namespace bank
