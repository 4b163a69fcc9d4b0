/*
 * Keeps this machine's display choices in the user's INI settings file and resolves which screen
 * presentation windows cover. Every read and write goes through userSetting and setUserSettings,
 * which first check that the file is regular or absent; the screen choice and the floating-button
 * flag are two keys stored that way. presentationScreen combines the stored name, the window
 * registered with setMainWindow and the primary screen, and coverScreen and centredIn place
 * windows on the result. The settings folder and the main window are function-local statics shared
 * by every call.
 */
#include "base/Screens.h"

#include "db/SystemFiles.h"

#include <QDir>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QSettings>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace screens {
namespace {
const QString kChoiceKey = QStringLiteral("display/screen");
const QString kFloatingKey = QStringLiteral("floating/shown");

// A QPointer, so a main window that has been destroyed reads as null and the automatic rule passes
// on to the primary screen.
QPointer<QWidget>& mainWindow()
{
    static QPointer<QWidget> window;
    return window;
}

// Empty means the system's user settings folder; setSettingsFolder fills it, and settingsFile
// reads it on every call.
QString& settingsFolderInstead()
{
    static QString folder;
    return folder;
}

// Whether the settings file may be handed to the settings library: a regular
// file or none yet. The library reads the file as it is made, and a pipe in
// its place would hold the window there for ever.
bool settingsFileUsable(const QString& file)
{
    QFile probe;
    const sysfiles::Opened opened = sysfiles::openRegularFile(file, probe);
    // A failed open, such as a file not made yet, is let through so the library can create it;
    // only an opened non-regular file refuses.
    return opened == sysfiles::Opened::File || opened == sysfiles::Opened::Failed;
}

QSettings userSettings(const QString& file)
{
    return QSettings(file, QSettings::IniFormat);
}

QSize devicePixels(const QScreen* screen)
{
    const QSize logical = screen->geometry().size();
    const qreal ratio = screen->devicePixelRatio();
    // Logical size times the ratio, rounded: a screen of 1280×720 logical pixels at ratio 1.5 is
    // listed as 1920×1080.
    return QSize(int(std::lround(logical.width() * ratio)), int(std::lround(logical.height() * ratio)));
}
} // namespace

QScreen* screenNamed(const QString& name)
{
    // An empty name stands for automatic and never matches a screen.
    if (name.isEmpty())
        return nullptr;
    const QList<QScreen*> all = QGuiApplication::screens();
    const auto found = std::find_if(all.begin(), all.end(), [&](const QScreen* s) { return s->name() == name; });
    return found == all.end() ? nullptr : *found;
}

QList<ScreenEntry> connectedScreens()
{
    QList<ScreenEntry> entries;
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QSize pixels = devicePixels(screen);
        entries.append({screen->name(),
                        QStringLiteral("%1（%2×%3）").arg(screen->name()).arg(pixels.width()).arg(pixels.height())});
    }
    return entries;
}

QString settingsFile()
{
    const QString folder = settingsFolderInstead().isEmpty() ? sysfiles::userSettingsFolder() : settingsFolderInstead();
    return QDir(folder).filePath(QStringLiteral("tarvin/tarvin.ini"));
}

void setSettingsFolder(const QString& folder)
{
    settingsFolderInstead() = folder;
}

QVariant userSetting(const QString& key, const QVariant& fallback)
{
    const QString file = settingsFile();
    return settingsFileUsable(file) ? userSettings(file).value(key, fallback) : fallback;
}

bool setUserSettings(const QList<std::pair<QString, QVariant>>& values, QString* problem)
{
    const QString file = settingsFile();
    if (!settingsFileUsable(file)) {
        if (problem)
            *problem = QStringLiteral("无法写入文件“%1”（%2）")
                           .arg(QDir::toNativeSeparators(file), sysfiles::causeText(sysfiles::Cause::NotRegular));
        return false;
    }
    QSettings settings = userSettings(file);
    for (const auto& [key, value] : values) {
        // An invalid QVariant removes the key, which is how setChosenScreen stores automatic for
        // an empty name.
        if (value.isValid())
            settings.setValue(key, value);
        else
            settings.remove(key);
    }
    // Flushed now so that status() reports this write; a failure returns false even when no
    // problem text was asked for.
    settings.sync();
    const QSettings::Status status = settings.status();
    if (status != QSettings::NoError && problem) {
        const QString shown = QDir::toNativeSeparators(file);
        *problem = status == QSettings::FormatError ? QStringLiteral("文件“%1”的内容有误").arg(shown)
                                                    : QStringLiteral("无法写入文件“%1”").arg(shown);
    }
    return status == QSettings::NoError;
}

QString chosenScreen()
{
    return userSetting(kChoiceKey).toString();
}

bool setChosenScreen(const QString& name, QString* problem)
{
    return setUserSettings({{kChoiceKey, name.isEmpty() ? QVariant() : QVariant(name)}}, problem);
}

bool floatingButtonShown()
{
    return userSetting(kFloatingKey, false).toBool();
}

bool setFloatingButtonShown(bool shown, QString* problem)
{
    return setUserSettings({{kFloatingKey, shown}}, problem);
}

void setMainWindow(QWidget* window)
{
    mainWindow() = window;
}

QScreen* presentationScreen()
{
    if (QScreen* chosen = screenNamed(chosenScreen()))
        return chosen;
    // Used only while the registered window still exists and sits on a screen.
    if (const QWidget* window = mainWindow(); window && window->screen())
        return window->screen();
    return QGuiApplication::primaryScreen();
}

QRect areaOf(const QScreen* screen)
{
    return screen ? screen->geometry() : QRect(0, 0, 1024, 768);
}

void coverScreen(QWidget& window, QScreen* screen)
{
    // The screen first: it sets the device pixel ratio the window's
    // pictures are decoded for before it is shown.
    if (screen)
        window.setScreen(screen);
    window.setGeometry(areaOf(screen));
}

QPoint centredIn(const QSize& size, const QRect& area)
{
    // Example: an 800-wide window in a 1920-wide area at x 0 goes to 560; a 2000-wide one gets
    // max(0, -40) = 0, so its left edge stays at the area's.
    return QPoint(area.x() + qMax(0, (area.width() - size.width()) / 2),
                  area.y() + qMax(0, (area.height() - size.height()) / 2));
}

} // namespace screens
