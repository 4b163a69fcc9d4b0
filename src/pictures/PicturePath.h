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
// The same after the given run directory (with its trailing separator), for
// work that runs off the window's thread.
QString resolveIn(const QString& runDir, const QString& stored);

} // namespace picture
