#pragma once
// The program-wide state: one instance for the run.

#include <QString>

struct Config {
    bool useimage = false;
    bool chongfu = false;
    bool jishi = false;
    bool chuangkou = false;
    QString imageaddr;
};

struct AppState {
    QString dbPath; // runDir + "tiku.mdb"
    QString runDir; // directory of the executable, with a trailing separator
    Config config;
    int returnPage = 0;
    bool onHome = false;
    QString imageToShow;
};

AppState& appState();

// Sets runDir and dbPath from a directory (the executable's, or a test's).
void setRunDirectory(const QString& directory);
