#pragma once
// Sharing questions between teachers: exporting subjects with their
// questions and pictures into a 题库包 (.tkb) file, and adding a package's
// subjects and questions to the bank. No widgets; callers show the report
// texts. Both may run on a worker thread: they open their own connection to
// the bank and touch no widget.

#include "bank/ImportReport.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace bank {

// Told how far the work is (pictures done of total); answering false cancels
// it. Called on the thread the work runs on.
using PackageProgress = std::function<bool(qint64 done, qint64 total)>;

enum class PackageStatus {
    Ok,
    Cancelled,      // the progress answered false: nothing was written
    Unreadable,     // the package cannot be opened
    NotPackage,     // the file is no 题库包
    Newer,          // made by a later version of the program
    Damaged,        // the package's structure or pages are broken
    TooLarge,       // the package is larger than the program takes
    UnknownSubject, // exporting: a subject asked for is not in the bank
    Empty,          // exporting: nothing to export
    Occupied,       // exporting: a file that is no package has the name; it is never replaced
    BankFailed,     // the bank (or the data folder) could not be read or written
    WriteFailed,    // exporting: the package could not be written
};

struct PackageOutcome : ImportTally {
    // subjects and questions: exported, or added. refused: importing, the
    // labels of questions the bank cannot take or whose picture is no
    // picture; exporting, of those whose picture is missing or no picture.
    PackageStatus status = PackageStatus::Ok;
    int renamed = 0;             // importing: pictures saved under a new name, as another file had theirs
    QStringList unknownSubjects; // exporting: the names asked for that the bank lacks
    QString file;                // the package written or read
};

// The file suffix of a package, and the filter of its file dialogs.
QString packageSuffix(); // "tkb"
QString packageFilter();
// Whether an argument names a package by its suffix (a double-click hands
// the file's path over).
bool looksLikePackage(const QString& path);

// A file or folder name from a package made safe on every system: no
// separators or characters Windows refuses, no control characters, no
// leading dot or trailing dot or blank, no name Windows keeps for a device
// (CON, NUL, COM1…, with any suffix), at most 60 characters (the suffix kept).
QString safeFileName(const QString& name);

// Writes the subjects (all of the bank's when empty), their questions and
// pictures into a package at packagePath (replacing a package there; a file
// that is no package is never replaced). Used marks and times stay home.
PackageOutcome exportPackage(const QString& dbPath, const QString& packagePath, const QStringList& subjects,
                             const PackageProgress& progress = {});

// Adds the package's subjects the bank lacks and the questions it lacks, in
// one transaction. Pictures go under runDir's 题库/<科目>/, never over a
// different file; all of them land or none do.
PackageOutcome importPackage(const QString& dbPath, const QString& runDir, const QString& packagePath,
                             const PackageProgress& progress = {});

// The question asked before a package opened from outside is imported.
QString importQuestion(const QString& packagePath);
QString exportReport(const PackageOutcome& outcome);
QString importReport(const PackageOutcome& outcome);
// The import added at least one subject or question.
bool addedAnything(const PackageOutcome& outcome);

} // namespace bank
