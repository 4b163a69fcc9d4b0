#pragma once
// The subject table and the five lists that offer subjects.

class MainWindow;

namespace subjects {
// Empties the five lists and refills those of the current page from kemu.
void reloadSubjectLists(MainWindow* window);
} // namespace subjects
