#include "bank/QuestionStore.h"

#include "app/PicturePath.h"
#include "app/TextConventions.h"
#include "db/Database.h"

namespace bank {

QString fileNameOf(const QString& path)
{
    const qsizetype cut = qMax(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
    return cut < 0 ? path : path.mid(cut + 1);
}

QString labelOf(const QString& fileName)
{
    const int bytes = text::byteLength(fileName);
    return bytes <= 4 ? QString() : text::leftBytes(fileName, bytes - 4);
}

QString numberPartOf(const QString& label)
{
    return text::rightBytes(label, 2);
}

QString insertStatement(const QString& kemu, const QString& tihao, const QString& tihaoid, const QString& lujing)
{
    return QStringLiteral("INSERT INTO tiku (kemu,tihao,tihaoid,lujing) VALUES ('") + db::quoted(kemu) +
           QStringLiteral("','") + db::quoted(tihao) + QStringLiteral("','") + db::quoted(tihaoid) +
           QStringLiteral("','") + db::quoted(lujing) + QStringLiteral("')");
}

BatchOutcome insertQuestions(const QString& subject, const QStringList& fullPaths)
{
    BatchOutcome outcome;
    if (fullPaths.isEmpty())
        return outcome;
    db::DbConnection& connection = db::connection();
    db::DbTransaction transaction(connection);
    for (const QString& full : fullPaths) {
        const QString relative = picture::storedPath(full);
        // The label is taken from the file name as it is, not trimmed.
        const QString tihao = labelOf(fileNameOf(relative));
        const QString statement = insertStatement(subject, tihao, numberPartOf(tihao), text::trimBlanks(relative));
        if (connection.executeSql(statement))
            ++outcome.added;
        else
            outcome.refused.append(full);
    }
    // Without a transaction (it could not begin) every row already stands on
    // its own; with one, a failed commit keeps none of them.
    if (transaction.isActive() && !transaction.commit()) {
        outcome.added = 0;
        outcome.refused = fullPaths;
    }
    return outcome;
}

} // namespace bank
