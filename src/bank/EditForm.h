#pragma once
// The Edit page's form that changes one question of the list: the row it was
// filled from, found by its ID, since labels need not be unique.

#include <QGroupBox>

class Navigation;
class QCheckBox;
class QComboBox;
class QLineEdit;

namespace bank {

// What the row being edited showed when the edit started; reset and save use it.
struct EditState {
    QString editId; // the key of the save statement, as the list shows it
    QString editSubject;
    QString editLabel;
    QString editPath;
    bool editAvailable = false;
};

class EditForm : public QGroupBox {
    Q_OBJECT
public:
    EditForm(Navigation& navigation, QWidget* parent);

    QComboBox* subjectCombo() const { return m_subject; }
    const EditState& state() const { return m_state; }

    // Loads a row's cells (ID, subject, label, path, status text) into the
    // form; the subject lists must already be filled.
    void begin(const QString& id, const QString& subject, const QString& label, const QString& path,
               const QString& status);
    void chooseEditPicture(); // ··· : changes the path only
    void resetEditForm();     // back to the values of the row being edited
    void saveEdit();

private:
    void selectSubject(const QString& subject);

    Navigation* m_navigation;
    EditState m_state;
    QComboBox* m_subject = nullptr;
    QLineEdit* m_label = nullptr;
    QLineEdit* m_path = nullptr;
    QCheckBox* m_available = nullptr;
};

} // namespace bank
