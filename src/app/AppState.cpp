/*
 * Keeps the one AppState for the run, built on first use, and sets its folders from a given
 * directory.
 */
#include "app/AppState.h"

#include <QDir>

AppState& appState()
{
    static AppState state;
    return state;
}

static QString withSeparator(const QString& directory)
{
    QString dir = QDir::toNativeSeparators(QDir(directory).absolutePath());
    if (!dir.endsWith(QDir::separator()))
        dir += QDir::separator();
    return dir;
}

void setRunDirectory(const QString& directory)
{
    const QString dir = withSeparator(directory);
    appState().runDir = dir;
    appState().dbPath = dir + QStringLiteral("tiku.mdb");
    // Also resets resourceDir, so setResourceDirectory takes effect only when called after this.
    appState().resourceDir = dir;
}

void setResourceDirectory(const QString& directory)
{
    appState().resourceDir = withSeparator(directory);
}
