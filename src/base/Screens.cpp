#include "base/Screens.h"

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

QPointer<QWidget>& mainWindow()
{
    static QPointer<QWidget> window;
    return window;
}

// An INI file in the user's configuration folder (~/.config/tarvin/tarvin.ini,
// %APPDATA%\tarvin\tarvin.ini), readable by a person.
QSettings userSettings()
{
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("tarvin"), QStringLiteral("tarvin"));
}

QSize devicePixels(const QScreen* screen)
{
    const QSize logical = screen->geometry().size();
    const qreal ratio = screen->devicePixelRatio();
    return QSize(int(std::lround(logical.width() * ratio)), int(std::lround(logical.height() * ratio)));
}

QScreen* screenNamed(const QString& name)
{
    if (name.isEmpty())
        return nullptr;
    const QList<QScreen*> all = QGuiApplication::screens();
    const auto found = std::find_if(all.begin(), all.end(), [&](const QScreen* s) { return s->name() == name; });
    return found == all.end() ? nullptr : *found;
}
} // namespace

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

QString chosenScreen()
{
    return userSettings().value(kChoiceKey).toString();
}

bool setChosenScreen(const QString& name, QString* problem)
{
    QSettings settings = userSettings();
    if (name.isEmpty())
        settings.remove(kChoiceKey);
    else
        settings.setValue(kChoiceKey, name);
    settings.sync();
    const QSettings::Status status = settings.status();
    if (status != QSettings::NoError && problem) {
        const QString file = QDir::toNativeSeparators(settings.fileName());
        *problem = status == QSettings::FormatError ? QStringLiteral("文件“%1”的内容有误").arg(file)
                                                    : QStringLiteral("无法写入文件“%1”").arg(file);
    }
    return status == QSettings::NoError;
}

void setMainWindow(QWidget* window)
{
    mainWindow() = window;
}

QScreen* presentationScreen()
{
    if (QScreen* chosen = screenNamed(chosenScreen()))
        return chosen;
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
    return QPoint(area.x() + qMax(0, (area.width() - size.width()) / 2),
                  area.y() + qMax(0, (area.height() - size.height()) / 2));
}

} // namespace screens
