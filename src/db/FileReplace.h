#pragma once
// Replacing a file so that a crash or a power cut leaves either the old file
// or the new one whole under its name, never a part of one.

#include "db/SystemFiles.h"

#include <QByteArray>
#include <QString>

namespace files {

// Flushes the written file to the disk.
bool syncToDisk(const QString& path);
// Renames `from` to `to`, replacing `to` when it exists, in one step.
bool replaceWith(const QString& from, const QString& to);
// Writes the bytes to `path + ".part"`, syncs it and renames it over `path`.
bool writeWhole(const QString& path, const QByteArray& bytes, sysfiles::Cause* cause = nullptr);
// Copies the regular file `from` into `to` (made, or emptied first), both
// opened without waiting: a pipe in either place is refused, not waited on.
// On failure *cause says why and *failedFile which of the two.
bool copyRegularFile(const QString& from, const QString& to, sysfiles::Cause* cause = nullptr,
                     QString* failedFile = nullptr);

} // namespace files
