#pragma once
// What adding another bank's subjects and questions to this one counts, and
// how its report says it: the Access import and the 题库包 import report alike.

#include <QString>
#include <QStringList>

namespace bank {

struct ImportTally {
    int subjects = 0;            // added (converted, exported)
    int knownSubjects = 0;       // adding: already in the bank under that name, not added again
    int questions = 0;           // added (converted, exported)
    int knownQuestions = 0;      // adding: already in the bank, not added again
    QStringList refusedSubjects; // names of the subjects that do not fit the bank, in order
    QStringList refused;         // labels of the questions that do not fit the bank, in order
};

bool refusedAny(const ImportTally& tally);
// The list after "未能添加：": the questions' labels; refused subjects, when
// there are any, come first and each part says what it names.
QString namedRefusals(const ImportTally& tally);
// "导入执行情况：…", the counts, what the bank had already and what was refused.
QString addedReport(const ImportTally& tally);

} // namespace bank
