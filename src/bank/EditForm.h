#pragma once
// The Edit page's form that changes one question of the list (every row
// sharing its label, since the label is the key).

#include <QGroupBox>

class MainWindow;
class QCheckBox;
class QComboBox;
class QLineEdit;

namespace bank {

// What the row being edited showed when the edit started; reset and save use it.
struct EditState {
    QString editSubject;
    QString editLabel; // the key of the save statement
    QString editPath;
    bool editAvailable = false;
};

class EditForm : public QGroupBox {
    Q_OBJECT
public:
    EditForm(MainWindow* window, QWidget* parent);

    QComboBox* subjectCombo() const { return m_subject; }
    const EditState& state() const { return m_state; }

    // Loads a row's cells (subject, label, path, status text) into the form;
    // the subject lists must already be filled.
    void begin(const QString& subject, const QString& label, const QString& path, const QString& status);
    void chooseEditPicture(); // ··· : changes the path only
    void resetEditForm();     // back to the values of the row being edited
    void saveEdit();

private:
    void selectSubject(const QString& subject);

    MainWindow* m_window;
    EditState m_state;
    QComboBox* m_subject = nullptr;
    QLineEdit* m_label = nullptr;
    QLineEdit* m_path = nullptr;
    QCheckBox* m_available = nullptr;
};

} // namespace bank
