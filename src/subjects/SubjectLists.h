#pragma once
// The subject table and the five lists that offer subjects: the Edit page's
// list box and three combo boxes, and the Draw page's combo box. Every item
// shows a subject's name and carries its ID as item data.

class QComboBox;
class QListWidget;

namespace subjects {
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
