#pragma once
// What every run (and every GUI test) does before the main window exists.

class QApplication;
class QWidget;

// Fonts with CJK fallbacks, Chinese texts for Qt's own dialogs, the picture
// reader's memory budget, the end-of-run release.
void prepareApplication(QApplication& app);
void showCentred(QWidget& window);
// Frees what the shared state holds; registered to run once at the end.
void releaseAppState();
