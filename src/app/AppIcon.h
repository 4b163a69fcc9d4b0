#pragma once
// The application's icon, carried inside the program: the title bar's picture
// and the taskbar icon of the main window and the viewer.

#include <QPixmap>

QPixmap appIcon();
