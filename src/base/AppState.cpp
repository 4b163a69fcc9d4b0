#include "base/AppState.h"

#include <QDir>
#include <QFileInfo>

AppState& appState()
{
    static AppState state;
    return state;
}

static QString withSeparator(const QString& directory)
{
    // QFileInfo puts the drive before a Windows path that starts at a root
    // (\题库), as it does for every file chosen under it; QDir would not.
    QString dir = QDir::toNativeSeparators(QDir::cleanPath(QFileInfo(directory).absoluteFilePath()));
    if (!dir.endsWith(QDir::separator()))
        dir += QDir::separator();
    return dir;
}

void setRunDirectory(const QString& directory)
{
    const QString dir = withSeparator(directory);
    appState().runDir = dir;
    appState().dbPath = dir + QStringLiteral("tiku.mdb");
    appState().resourceDir = dir;
}

void setResourceDirectory(const QString& directory)
{
    appState().resourceDir = withSeparator(directory);
}
