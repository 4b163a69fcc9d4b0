#pragma once
// The Edit page's batch form: many pictures at once under one subject.

#include <QGroupBox>
#include <QStringList>

class Navigation;
class QComboBox;

namespace bank {

class BatchForm : public QGroupBox {
    Q_OBJECT
public:
    BatchForm(Navigation& navigation, QWidget* parent);

    QComboBox* subjectCombo() const { return m_subject; }
    const QStringList& batchSelection() const { return m_batchSelection; }

    void chooseBatchFiles();  // 选择题目: a new choice (or a cancel) replaces the old one
    void importBatch();       // 批量添加: uses the choice once
    void importAccessBank();  // 导入Access题库: another bank's subjects and questions
    void importBankPackage(); // 导入题库包: a colleague's subjects and questions
    void exportBankPackage(); // 导出题库包: subjects with their questions for a colleague

    // The text of the box shown after an import of `chosen` files.
    static QString reportText(int chosen, int added, const QStringList& refused);

private:
    Navigation* m_navigation;
    QComboBox* m_subject = nullptr;
    QStringList m_batchSelection; // full paths, in the dialog's order
};

} // namespace bank
