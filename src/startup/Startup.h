#pragma once
// What every run (and every GUI test) does before the main window exists.

class QApplication;
class QScreen;
class QWidget;

// Fonts with CJK fallbacks, Chinese texts for Qt's own dialogs, the picture
// reader's memory budget, the end-of-run release.
void prepareApplication(QApplication& app);
// Centres a top-level window in the screen's available area.
void placeCentred(QWidget& window, QScreen* screen);
// Shows the window centred on the primary screen.
void showCentred(QWidget& window);
// Frees what the shared state holds; registered to run once at the end.
void releaseAppState();
