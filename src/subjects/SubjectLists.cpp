#include "subjects/SubjectLists.h"

#include "app/MainWindow.h"
#include "bank/EditPage.h"
#include "db/Database.h"
#include "draw/DrawPage.h"

#include <QComboBox>
#include <QListWidget>

#include <vector>

namespace subjects {

namespace {
struct Subject {
    int id = 0;
    QString name;
};

void addTo(QComboBox* combo, const Subject& subject)
{
    combo->addItem(subject.name, subject.id);
    combo->setCurrentIndex(0);
}
} // namespace

void reloadSubjectLists(MainWindow* window)
{
    db::openSession();
    db::DbRecordset& rs = db::recordset();
    rs.open(QStringLiteral("kemu"), db::DbRecordset::Table);

    // Read everything before a list changes: a combo box's change may start a
    // handler that uses the shared recordset itself.
    std::vector<Subject> subjects;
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

    EditPage* edit = window->editPage();
    QComboBox* drawCombo = window->drawPage()->subjectCombo();
    edit->subjectList()->clear();
    edit->editSubjectCombo()->clear();
    edit->batchSubjectCombo()->clear();
    drawCombo->clear();
    edit->addSubjectCombo()->clear();

    const int page = window->currentPage();
    for (const Subject& subject : subjects) {
        if (page == EditPageIndex) {
            auto* item = new QListWidgetItem(subject.name, edit->subjectList());
            item->setData(Qt::UserRole, subject.id);
            addTo(edit->editSubjectCombo(), subject);
            addTo(edit->addSubjectCombo(), subject);
            addTo(edit->batchSubjectCombo(), subject);
        } else if (page == DrawPageIndex) {
            addTo(drawCombo, subject);
        }
    }
}

} // namespace subjects
