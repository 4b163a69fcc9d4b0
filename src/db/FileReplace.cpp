/*
 * Thin wrappers over sysfiles, plus two copies: writeWhole writes a sibling ".part" file, syncs it
 * and renames it over the target, and copyRegularFile streams one regular file into another in 1
 * MiB pieces.
 */
#include "db/FileReplace.h"

#include "db/SystemFiles.h"

#include <QFile>

namespace files {

bool syncToDisk(const QString& path)
{
    return sysfiles::syncToDisk(path);
}

bool replaceWith(const QString& from, const QString& to)
{
    return sysfiles::replaceFile(from, to);
}

bool writeWhole(const QString& path, const QByteArray& bytes, sysfiles::Cause* cause)
{
    const QString part = path + QStringLiteral(".part");
    {
        QFile file;
        if (sysfiles::openRegularFile(part, file, sysfiles::Mode::Replace, cause) != sysfiles::Opened::File ||
            !sysfiles::writeAt(file, 0, bytes, cause)) {
            file.close();
            QFile::remove(part);
            return false;
        }
    }
    // Any failure here removes the part file and leaves the target with its old bytes.
    if (!syncToDisk(part) || !replaceWith(part, path)) {
        QFile::remove(part);
        return false;
    }
    return true;
}

bool copyRegularFile(const QString& from, const QString& to, sysfiles::Cause* cause, QString* failedFile)
{
    // In pieces: a bank can be larger than the memory one should take for it.
    constexpr qint64 kPiece = 1 << 20;
    const auto failed = [failedFile](const QString& file) {
        if (failedFile)
            *failedFile = file;
        return false;
    };
    QFile in;
    QFile out;
    if (sysfiles::openRegularFile(from, in, sysfiles::Mode::Read, cause) != sysfiles::Opened::File)
        return failed(from);
    if (sysfiles::openRegularFile(to, out, sysfiles::Mode::Replace, cause) != sysfiles::Opened::File)
        return failed(to);
    const qint64 size = in.size();
    QByteArray piece;
    // Example: a 2.5 MiB source is copied at offsets 0, 1048576 and 2097152; an empty source runs
    // no piece and leaves `to` existing and empty.
    for (qint64 at = 0; at < size; at += piece.size()) {
        piece.resize(qMin(kPiece, size - at));
        if (!sysfiles::readAt(in, at, piece.data(), piece.size(), cause))
            return failed(from);
        if (!sysfiles::writeAt(out, at, piece, cause))
            return failed(to);
    }
    return true;
}

} // namespace files
