#include "pictures/PicturePath.h"

#include "base/AppState.h"

#include <QDir>
#include <QFileInfo>

namespace picture {
namespace {
bool isAbsoluteStored(const QString& p)
{
    // A Windows drive or UNC path counts as absolute on every platform, so a
    // bank made on Windows is not misread as relative here.
    if (p.size() >= 2 && p.at(1) == QLatin1Char(':') && p.at(0).isLetter())
        return true;
    if (p.startsWith(QLatin1String("\\\\")))
        return true;
    return QDir::isAbsolutePath(QDir::fromNativeSeparators(p));
}
} // namespace

QString storedPath(const QString& fullPath)
{
    const QString full = QDir::toNativeSeparators(QFileInfo(fullPath).absoluteFilePath());
    const QString& runDir = appState().runDir;
#ifdef Q_OS_WIN
    const Qt::CaseSensitivity cs = Qt::CaseInsensitive;
#else
    const Qt::CaseSensitivity cs = Qt::CaseSensitive;
#endif
    if (!runDir.isEmpty() && full.startsWith(runDir, cs))
        return full.mid(runDir.size());
    return full;
}

QString resolve(const QString& stored)
{
    return resolveIn(appState().runDir, stored);
}

QString resolveIn(const QString& runDir, const QString& stored)
{
    if (stored.isEmpty())
        return QString();
    QString p = stored;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (isAbsoluteStored(stored))
        return p;
    return QDir::fromNativeSeparators(runDir) + p;
}

} // namespace picture
