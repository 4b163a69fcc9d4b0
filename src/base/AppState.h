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
    QString dbPath;            // runDir + "tiku.mdb"
    QString runDir;            // the data folder, with a trailing separator (beside the executable when portable)
    QString resourceDir;       // the program's read-only files (user guide, default background, sample bank)
    QString dataFolderProblem; // why the data folder could not be made; empty when it could
    Config config;
    int returnPage = 0;
    bool onHome = false;
    QString imageToShow;
};

AppState& appState();

// Sets runDir and dbPath from a directory (the data folder, or a test's);
// the read-only files are looked for there too until told otherwise.
void setRunDirectory(const QString& directory);
void setResourceDirectory(const QString& directory);
