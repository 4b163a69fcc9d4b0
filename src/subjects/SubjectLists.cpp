/*
 * Reads the kemu table into Subject values and refills the subject lists from them. readSubjects
 * walks the shared recordset from the first row to the end. reloadSubjectLists takes that whole
 * vector before clearing any list, then fills only the lists of the page shown.
 */
#include "subjects/SubjectLists.h"

#include "base/Navigation.h"
#include "db/Database.h"

#include <QComboBox>
#include <QListWidget>

#include <vector>

namespace subjects {

namespace {
void addTo(QComboBox* combo, const Subject& subject)
{
    // The ID goes in as the item's data under Qt::UserRole. The first subject stays selected
    // however many follow.
    combo->addItem(subject.name, subject.id);
    combo->setCurrentIndex(0);
}
} // namespace

std::vector<Subject> readSubjects()
{
    db::openSession();
    db::DbRecordset& rs = db::recordset();
    rs.open(QStringLiteral("kemu"), db::DbRecordset::Table);
    std::vector<Subject> subjects;
    // An empty table skips the walk and returns an empty vector.
    if (rs.recordCount() != 0) {
        rs.moveFirst();
        while (!rs.isEof()) {
            Subject subject;
            rs.readInt(QStringLiteral("ID"), subject.id);
            rs.readText(QStringLiteral("name"), subject.name);
            subjects.push_back(subject);
            rs.moveNext();
        }
        db::closeAll();
    }
    return subjects;
}

void reloadSubjectLists(const SubjectLists& lists, int currentPage)
{
    // Read everything before a list changes: a combo box's change may start a
    // handler that uses the shared recordset itself.
    const std::vector<Subject> subjects = readSubjects();
    lists.editList->clear();
    lists.editCombo->clear();
    lists.batchCombo->clear();
    lists.drawCombo->clear();
    lists.addCombo->clear();

    for (const Subject& subject : subjects) {
        // Any page index other than these two fills nothing, so every list stays empty after the
        // clears above.
        if (currentPage == EditPageIndex) {
            // The list box holds the ID under Qt::UserRole, as the combo boxes do.
            auto* item = new QListWidgetItem(subject.name, lists.editList);
            item->setData(Qt::UserRole, subject.id);
            addTo(lists.editCombo, subject);
            addTo(lists.addCombo, subject);
            addTo(lists.batchCombo, subject);
        } else if (currentPage == DrawPageIndex) {
            addTo(lists.drawCombo, subject);
        }
    }
}

} // namespace subjects
