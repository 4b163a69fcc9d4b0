#pragma once
// The application's icon, carried inside the program in several sizes: the
// title bar's picture and the task bar icon of the main window and the
// viewer, sharp on a high-DPI screen too.

#include <QIcon>
#include <QPixmap>

QIcon appIcon();
// The smallest of the carried pictures at least atLeast pixels wide (the
// largest when none is).
QPixmap appIconPixmap(int atLeast);
