#pragma once
// Which screen the class sees. The question, the preview and the background
// picture open full screen on the screen chosen in the settings (a projector,
// say), or, left on automatic, on the screen that holds the main window. The
// choice belongs to this machine, not to the bank: it is kept in the user's
// settings, never in the bank's database. Screens come and go, so it is
// resolved each time a window opens; a chosen screen that is not connected
// falls back to the automatic rule.

#include <QList>
#include <QRect>
#include <QString>
#include <QVariant>

#include <utility>

class QScreen;
class QWidget;

namespace screens {

// A connected screen as the Settings page lists it.
struct ScreenEntry {
    QString name;  // QScreen::name(), what the choice keeps
    QString label; // name and size in device pixels, e.g. "HDMI-1（1920×1080）"
};

QList<ScreenEntry> connectedScreens();

// The user's settings file: tarvin/tarvin.ini in the user's settings folder
// (~/.config, %APPDATA%), an INI file readable by a person. Only a regular
// file is read or written; anything else in its place counts as no choice.
QString settingsFile();
// Keeps the user's settings in folder instead (tests); empty for the usual one.
void setSettingsFolder(const QString& folder);

// A value kept in the user's settings file under key ("group/name"); fallback
// when there is none or the file is not a regular one.
QVariant userSetting(const QString& key, const QVariant& fallback = {});
// Writes the values in one go, removing the keys whose value is invalid;
// false when the file could not be written, with the file and the cause in
// *problem.
bool setUserSettings(const QList<std::pair<QString, QVariant>>& values, QString* problem = nullptr);

// The chosen screen's name; empty for automatic.
QString chosenScreen();
// Stores the choice (empty for automatic); false when the user's settings
// could not be written, with the file and the cause in *problem.
bool setChosenScreen(const QString& name, QString* problem = nullptr);

// Whether the floating draw button shows whenever the program runs; off
// until chosen. Kept beside the screen choice, as it belongs to this machine.
bool floatingButtonShown();
bool setFloatingButtonShown(bool shown, QString* problem = nullptr);

// The connected screen of that name; null when there is none.
QScreen* screenNamed(const QString& name);

// The window whose screen the automatic rule takes.
void setMainWindow(QWidget* window);

// The chosen screen when connected, else the main window's, else the
// primary one; null only without any screen.
QScreen* presentationScreen();
// A screen's geometry, or a 1024x768 stand-in without one.
QRect areaOf(const QScreen* screen);

// Moves a top-level window onto screen and makes it cover it.
void coverScreen(QWidget& window, QScreen* screen);

// Where a window of size goes on a screen whose available area (without
// task bars and docks) is area: centred; a window larger than the area keeps
// its top left corner (and so its title bar) inside it.
QPoint centredIn(const QSize& size, const QRect& area);

} // namespace screens
