#pragma once
// The subjects a 题库包 is to take: the bank's subjects with a check box
// each, 全选 above them, then 导出 or 取消. Rows and buttons are cut for a
// finger (teachers work the board by hand, often without a keyboard): a tap
// anywhere on a row turns its box.

#include <QDialog>
#include <QList>
#include <QStringList>

class QCheckBox;
class QPushButton;

namespace bank {

class SubjectChooser : public QDialog {
    Q_OBJECT
public:
    // subjects in the bank's order; checked: those ticked at first.
    SubjectChooser(const QStringList& subjects, const QStringList& checked, QWidget* parent = nullptr);

    QStringList chosen() const; // in the bank's order
    bool allChosen() const;

    QCheckBox* allBox() const { return m_all; }
    const QList<QCheckBox*>& subjectBoxes() const { return m_boxes; }

private:
    void allClicked();
    void showChoice();

    QStringList m_names;
    QList<QCheckBox*> m_boxes; // one for each name
    QCheckBox* m_all = nullptr;
    QPushButton* m_export = nullptr;
};

} // namespace bank
