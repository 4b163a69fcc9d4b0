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

bool writeWhole(const QString& path, const QByteArray& bytes)
{
    const QString part = path + QStringLiteral(".part");
    {
        QFile file(part);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() ||
            !file.flush()) {
            file.close();
            QFile::remove(part);
            return false;
        }
    }
    if (!syncToDisk(part) || !replaceWith(part, path)) {
        QFile::remove(part);
        return false;
    }
    return true;
}

} // namespace files
