#include "app/AppState.h"

#include <QDir>

AppState& appState()
{
    static AppState state;
    return state;
}

void setRunDirectory(const QString& directory)
{
    QString dir = QDir::toNativeSeparators(QDir(directory).absolutePath());
    if (!dir.endsWith(QDir::separator()))
        dir += QDir::separator();
    appState().runDir = dir;
    appState().dbPath = dir + QStringLiteral("tiku.mdb");
}
