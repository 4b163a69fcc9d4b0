#pragma once
// Where the bank lives. The data folder holds tiku.mdb and the teacher's
// pictures, and stored relative paths resolve against it; the program's own
// read-only files (user guide, default background, sample bank) may live
// elsewhere when the program is installed.

#include <QString>

namespace datafolder {

enum class Mode {
    Chosen,    // given on the command line
    Installer, // chosen when the program was installed, kept beside the executable
    Portable,  // the executable's own folder, as a folder carried on a USB stick
    User,      // the platform's per-user data location, for an installed program
};

// What the decision looks at, read once at start-up.
struct Facts {
    QString chosen; // the command line's folder; empty when none was given
    QString exeDir; // the executable's folder
    bool exeDirHasBank = false;
    bool exeDirWritable = false;
    bool installed = false;   // the read-only files sit where an install puts them
    QString userDataDir;      // the per-user data location
    bool homeUnknown = false; // no home folder (HOME unset): the per-user location is a guess
    // The installer's choice, read from its file beside the executable:
    // the folder, or why a file that is there gives none. Both empty
    // when there is no such file.
    QString installerChoice;
    QString installerChoiceProblem;
};

struct Decision {
    Mode mode = Mode::Portable;
    QString dataDir;
    QString resourceDir;
    bool homeUnknown = false; // the per-user folder was taken without a home folder
    QString problem;          // why no folder could be decided (dataDir is then empty)
};

// The read-only files' folder of an installed program, from its executable's.
QString installedResourceDir(const QString& exeDir);
// The file that only an installed copy has beside or below its executable.
QString installedMark(const QString& exeDir);
// The file in which the installer keeps the folder chosen for the bank.
QString installerChoiceFile(const QString& exeDir);
// Reads that file into facts: the folder, or the cause when it gives none.
void readInstallerChoice(const QString& exeDir, Facts& facts);

Facts readFacts(const QString& exeDir, const QString& chosen);
Decision decide(const Facts& facts);

// Makes the data folder if needed and, when it holds no bank yet, puts the
// default background and the sample bank into it so the defaults resolve.
// Returns false, with the folder and the cause, when it cannot be made or
// none was decided.
bool prepare(const Decision& decision, QString* error);

QString describe(Mode mode);

} // namespace datafolder
