#pragma once
// Replacing a file so that a crash or a power cut leaves either the old file
// or the new one whole under its name, never a part of one.

#include <QByteArray>
#include <QString>

namespace files {

// Flushes the written file to the disk.
bool syncToDisk(const QString& path);
// Renames `from` to `to`, replacing `to` when it exists, in one step.
bool replaceWith(const QString& from, const QString& to);
// Writes the bytes to `path + ".part"`, syncs it and renames it over `path`.
bool writeWhole(const QString& path, const QByteArray& bytes);

} // namespace files
