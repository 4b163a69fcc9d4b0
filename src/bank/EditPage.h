#pragma once
// Page 3: subject management, and one of three question forms (add, edit,
// batch import) lying on top of each other; the Bank page button that opens
// the page decides which one shows.

#include "bank/QuestionModel.h"

#include <QWidget>

#include <optional>

class Navigation;
class QComboBox;
class QLabel;
class QListWidget;

namespace bank {
class AddForm;
class BatchForm;
class EditForm;
} // namespace bank
namespace subjects {
class SubjectGroup;
}

class EditPage : public QWidget {
    Q_OBJECT
public:
    EditPage(Navigation& navigation, QWidget* parent);

    void enterAdd();   // Bank page button 添加题目
    void enterBatch(); // Bank page button 批量导入
    // Bank page button 修改题目 with the list's current row; nothing without one.
    void startEdit(const std::optional<bank::QuestionModel::Row>& row);

    subjects::SubjectGroup* subjectGroup() const { return m_subjects; }
    bank::AddForm* addForm() const { return m_add; }
    bank::EditForm* editForm() const { return m_edit; }
    bank::BatchForm* batchForm() const { return m_batch; }

    // The four subject lists of this page.
    QListWidget* subjectList() const;
    QComboBox* addSubjectCombo() const;
    QComboBox* editSubjectCombo() const;
    QComboBox* batchSubjectCombo() const;

private:
    void showForms(bool add, bool edit, bool batch);
    void leaveBankPage();

    Navigation* m_navigation;
    subjects::SubjectGroup* m_subjects = nullptr;
    bank::AddForm* m_add = nullptr;
    bank::EditForm* m_edit = nullptr;
    bank::BatchForm* m_batch = nullptr;
    QLabel* m_help = nullptr;
};
