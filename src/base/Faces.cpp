/*
 * Resolves the design's two faces to families this machine has. standIns gives each design face
 * its ordered fallbacks, installSubstitutions hands those lists to Qt, and family picks the first
 * installed one once per face and caches it. font and defaultFont then build fonts from that
 * cached answer.
 */
#include "base/Faces.h"

#include <QFont>
#include <QFontDatabase>
#include <QHash>
#include <QSet>
#include <QStringList>

namespace faces {
namespace {
QStringList standIns(const QString& designFace)
{
    const QStringList cjk{QStringLiteral("Microsoft YaHei"),    QStringLiteral("WenQuanYi Micro Hei"),
                          QStringLiteral("Noto Sans CJK SC"),   QStringLiteral("Noto Sans SC"),
                          QStringLiteral("Source Han Sans SC"), QStringLiteral("SimHei")};
    if (designFace == QLatin1String("新宋体"))
        return QStringList{QStringLiteral("NSimSun"), QStringLiteral("SimSun")} + cjk;
    return cjk;
}
} // namespace

void installSubstitutions()
{
    for (const QString& face : {QStringLiteral("微软雅黑"), QStringLiteral("新宋体")})
        QFont::insertSubstitutions(face, standIns(face));
}

QString family(const QString& designFace)
{
    static QHash<QString, QString> resolved; // the UI thread's only
    const auto known = resolved.constFind(designFace);
    if (known != resolved.constEnd())
        return *known;
    // Looked up in the list of installed families rather than with
    // QFontDatabase::hasFamily(), which asks the font configuration to resolve
    // every missing name as an alias: milliseconds before the first frame.
    static const QSet<QString> installed = [] {
        QSet<QString> names;
        // Names are case-folded here and in isInstalled, so a face matches whatever case the
        // database reports it in.
        for (const QString& name : QFontDatabase::families())
            names.insert(name.toCaseFolded());
        return names;
    }();
    const auto isInstalled = [](const QString& name) { return installed.contains(name.toCaseFolded()); };
    QString chosen = designFace;
    if (!isInstalled(designFace)) {
        for (const QString& standIn : standIns(designFace)) {
            if (isInstalled(standIn)) {
                chosen = standIn;
                break;
            }
        }
    }
    resolved.insert(designFace, chosen);
    return chosen;
}

QFont font(const QString& designFace, int pixelSize)
{
    QFont chosen(family(designFace));
    chosen.setPixelSize(pixelSize);
    return chosen;
}

QFont defaultFont()
{
    return font(QStringLiteral("微软雅黑"), 13);
}

} // namespace faces
