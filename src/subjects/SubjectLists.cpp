#include "subjects/SubjectLists.h"

namespace subjects {
void reloadSubjectLists(MainWindow*) {}
} // namespace subjects
