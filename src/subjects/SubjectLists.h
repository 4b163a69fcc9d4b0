#pragma once
// The subject table and the five lists that offer subjects: the Edit page's
// list box and three combo boxes, and the Draw page's combo box. Every item
// shows a subject's name and carries its ID as item data.

#include <QString>

#include <vector>

class QComboBox;
class QListWidget;

namespace subjects {
struct Subject {
    int id = 0;
    QString name;
};

// Every subject of kemu, in the table's order.
std::vector<Subject> readSubjects();

// In the order the lists are emptied.
struct SubjectLists {
    QListWidget* editList;
    QComboBox* editCombo;
    QComboBox* batchCombo;
    QComboBox* drawCombo;
    QComboBox* addCombo;
};

// Empties the five lists and refills those of currentPage (a PageIndex) from kemu.
void reloadSubjectLists(const SubjectLists& lists, int currentPage);
} // namespace subjects
