#include "app/Faces.h"

#include <QFont>
#include <QFontDatabase>
#include <QHash>
#include <QStringList>

namespace faces {
namespace {
QStringList standIns(const QString& designFace)
{
    const QStringList cjk{QStringLiteral("Microsoft YaHei"),    QStringLiteral("WenQuanYi Micro Hei"),
                          QStringLiteral("Noto Sans CJK SC"),   QStringLiteral("Noto Sans SC"),
                          QStringLiteral("Source Han Sans SC"), QStringLiteral("SimHei")};
    // 新宋体 first tries NSimSun and SimSun, then the shared list.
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
    QString chosen = designFace;
    if (!QFontDatabase::hasFamily(designFace)) {
        for (const QString& standIn : standIns(designFace)) {
            if (QFontDatabase::hasFamily(standIn)) {
                chosen = standIn;
                break;
            }
        }
    }
    // Caches the answer even when nothing was found, so the design name comes back unchanged and
    // is not looked up again.
    resolved.insert(designFace, chosen);
    return chosen;
}

} // namespace faces
