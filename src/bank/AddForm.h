#pragma once
// The Edit page's form that adds one question from a chosen picture.

#include <QGroupBox>

class Navigation;
class QComboBox;
class QLineEdit;

namespace bank {

class AddForm : public QGroupBox {
    Q_OBJECT
public:
    AddForm(Navigation& navigation, QWidget* parent);

    QComboBox* subjectCombo() const { return m_subject; }

    void chooseAddPicture(); // ··· : fills the path and the label from the file
    void addQuestion();
    void resetAddForm(); // empties both edit boxes; the subject stays

private:
    Navigation* m_navigation;
    QComboBox* m_subject = nullptr;
    QLineEdit* m_label = nullptr;
    QLineEdit* m_path = nullptr;
};

} // namespace bank
