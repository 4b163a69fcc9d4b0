#pragma once
// The subject table and the five lists that offer subjects: the Edit page's
// list box and three combo boxes, and the Draw page's combo box. Every item
// shows a subject's name and carries its ID as item data.

class MainWindow;

namespace subjects {
// Empties the five lists and refills those of the current page from kemu.
void reloadSubjectLists(MainWindow* window);
} // namespace subjects
