#include "bank/QuestionStore.h"

#include "base/TextConventions.h"
#include "db/Database.h"
#include "pictures/PicturePath.h"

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

namespace {
// Rows per multi-row statement: one statement compiles once for all of them,
// which is most of the cost of a row, and stays far below the engine's
// statement length limit.
constexpr int kRowsPerStatement = 200;

BatchOutcome refuseAll(const QStringList& fullPaths)
{
    BatchOutcome none;
    none.refused = fullPaths;
    return none;
}

QString insertHead()
{
    return QStringLiteral("INSERT INTO tiku (kemu,tihao,tihaoid,lujing) VALUES ");
}

QString valuesTuple(const QString& kemu, const QString& tihao, const QString& tihaoid, const QString& lujing)
{
    return QStringLiteral("('") + db::quoted(kemu) + QStringLiteral("','") + db::quoted(tihao) + QStringLiteral("','") +
           db::quoted(tihaoid) + QStringLiteral("','") + db::quoted(lujing) + QStringLiteral("')");
}
} // namespace

QString insertStatement(const QString& kemu, const QString& tihao, const QString& tihaoid, const QString& lujing)
{
    return insertHead() + valuesTuple(kemu, tihao, tihaoid, lujing);
}

BatchOutcome insertQuestions(const QString& subject, const QStringList& fullPaths)
{
    BatchOutcome outcome;
    if (fullPaths.isEmpty())
        return outcome;
    db::DbConnection& connection = db::connection();
    db::DbTransaction transaction(connection);
    for (qsizetype first = 0; first < fullPaths.size(); first += kRowsPerStatement) {
        const qsizetype end = qMin(first + kRowsPerStatement, fullPaths.size());
        QStringList tuples;
        tuples.reserve(end - first);
        for (qsizetype i = first; i < end; ++i) {
            const QString relative = picture::storedPath(fullPaths.at(i));
            // The label is taken from the file name as it is, not trimmed.
            const QString tihao = labelOf(fileNameOf(relative));
            tuples.append(valuesTuple(subject, tihao, numberPartOf(tihao), text::trimBlanks(relative)));
        }
        // A refused row fails its whole statement and leaves nothing of it;
        // the rows are then inserted one by one to find the refused ones.
        // Outside a transaction a failure may follow rows already in, so
        // rows always go one by one there.
        if (transaction.isActive() && tuples.size() > 1) {
            if (connection.executeSql(insertHead() + tuples.join(QLatin1Char(',')))) {
                outcome.added += int(tuples.size());
                continue;
            }
            // Another program holds the file: every row would wait for it in
            // turn and fail the same way.
            if (connection.lastFailureWasHeld())
                return refuseAll(fullPaths);
        }
        for (qsizetype i = first; i < end; ++i) {
            // Rows inserted after the engine gave up the transaction would
            // stand on their own while the import reports none of them.
            if (transaction.isActive() && !transaction.isOpen())
                return refuseAll(fullPaths);
            if (connection.executeSql(insertHead() + tuples.at(i - first))) {
                ++outcome.added;
            } else if (connection.lastFailureWasHeld()) {
                // Stop at the first: the rest would each wait and fail too.
                if (transaction.isActive())
                    return refuseAll(fullPaths);
                outcome.refused += fullPaths.mid(i);
                return outcome;
            } else {
                outcome.refused.append(fullPaths.at(i));
            }
        }
    }
    // Without a transaction (it could not begin) every row already stands on
    // its own; with one, a failed commit keeps none of them.
    if (transaction.isActive() && !transaction.commit())
        return refuseAll(fullPaths);
    return outcome;
}

} // namespace bank
