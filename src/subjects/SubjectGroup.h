#pragma once
// The subject group on the Edit page: add, rename and delete subjects.
// None of its actions shows a message; a refused statement leaves kemu as it
// was and the lists are reloaded all the same.

#include <QGroupBox>

class Navigation;
class QLineEdit;
class QListWidget;

namespace subjects {

class SubjectGroup : public QGroupBox {
    Q_OBJECT
public:
    SubjectGroup(Navigation& navigation, QWidget* parent);

    QListWidget* list() const { return m_list; }
    QLineEdit* nameEdit() const { return m_name; }

    void addSubject();    // 添加科目
    void deleteSubject(); // 删除选中: deletes by the edit box's text
    void renameSubject(); // 修改选中: the selected subject gets the text as typed

private:
    int selectedRow() const; // the list's current item, or -1
    void copySelectedName();

    Navigation* m_navigation;
    QLineEdit* m_name = nullptr;
    QListWidget* m_list = nullptr;
};

} // namespace subjects
