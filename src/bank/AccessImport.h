#pragma once
// Banks kept in Access files: converting the data folder's tiku.mdb in place,
// and adding another Access bank's subjects and questions to the current one.
// No widgets; callers show the report texts.

#include "bank/ImportReport.h"
#include "db/AccessReader.h"

#include <QString>
#include <QStringList>

namespace bank {

struct AccessOutcome : ImportTally {
    accessdb::ReadStatus read = accessdb::ReadStatus::Ok;
    bool written = false;  // the converted database is in place, or the rows are in
    bool settings = false; // converting: the settings came from the file's config row
    QString backupPath;    // converting: where the Access file is kept now
};

// The question asked at start-up when tiku.mdb is an Access file.
QString conversionQuestion();

// Converts the Access file at dbPath: writes a new database beside it, keeps
// the Access file as dbPath + ".bak" and puts the new one in its place. At
// every moment either the Access file is at dbPath or the converted database
// is, with the backup beside it. Nothing is written when the file cannot be
// read whole. Rows keep their IDs; a repeated or missing one is renumbered
// after the largest kept.
AccessOutcome convertAccessBank(const QString& dbPath);
// Removes what an interrupted conversion of dbPath left beside it.
void removeConversionLeftovers(const QString& dbPath);

// Adds the subjects (those whose name the bank lacks) and the questions (those
// the bank lacks) of the Access file to the database at dbPath, in one
// transaction, with new IDs; settings stay.
AccessOutcome importAccessBank(const QString& dbPath, const QString& accessPath);

QString conversionReport(const AccessOutcome& outcome);
QString importReport(const AccessOutcome& outcome);
// The import added at least one subject or question.
bool addedAnything(const AccessOutcome& outcome);

// Test seam: called as a conversion passes each step.
enum class ConversionStep { TemplateWritten, RowsWritten, Committed, BackupWritten, Replaced };
using ConversionHook = void (*)(ConversionStep step);
void setConversionHook(ConversionHook hook);

} // namespace bank
