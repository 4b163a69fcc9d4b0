#pragma once
// Where a question or background picture lives. A path under the run
// directory is stored relative to it; a path elsewhere is stored whole.
// Stored paths use the platform's separator; both separators are read.

#include <QString>

namespace picture {

// What to store for a file the user chose (full path).
QString storedPath(const QString& fullPath);
// The file a stored path names: absolute as it is, relative after runDir.
QString resolve(const QString& stored);

} // namespace picture
