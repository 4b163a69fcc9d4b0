/*
 * Reads one subject's rows from the tiku table, keeps as pool entries the rows whose keyong flag
 * reads false, and formats the count line and the zero-padded numbers the page shows.
 */
#include "draw/DrawPool.h"

#include "base/TextConventions.h"
#include "db/Database.h"

namespace pool {

PoolQuery query(const QString& subject)
{
    PoolQuery result;
    db::openSession();
    db::DbRecordset& rs = db::recordset();
    rs.open(QStringLiteral("select * from tiku where kemu='") + db::quoted(subject) + QStringLiteral("'"),
            db::DbRecordset::Query);
    // A subject without rows returns here with an empty pool, before any row is read.
    result.total = rs.recordCount();
    if (result.total == 0)
        return result;
    rs.moveFirst();
    QString tihaoid;
    bool used = false;
    int id = -1;
    QString path;
    while (!rs.isEof()) {
        rs.readText(QStringLiteral("tihaoid"), tihaoid);
        rs.readBool(QStringLiteral("keyong"), used);
        // Rows read as used are skipped, so total counts every question and entries only the
        // available ones.
        if (!used) {
            if (!rs.readInt(QStringLiteral("ID"), id))
                id = -1;
            rs.readText(QStringLiteral("lujing"), path);
            result.entries.append(PoolEntry{text::integerValue(tihaoid), id, path});
        }
        rs.moveNext();
    }
    db::closeAll();
    return result;
}

QString countLine(int total, int available)
{
    return QStringLiteral("共") + text::decimalText(total) + QStringLiteral("题，可用") + text::decimalText(available) +
           QStringLiteral("题！");
}

QString noQuestionsLine()
{
    return QStringLiteral("该科目暂无可用题目！");
}

int padWidth(int available)
{
    // Example: 150 available gives "150", width 3, and numberText(7, 3) is "007"; 5 available
    // still gives width 2, "05".
    return qMax(2, text::byteLength(text::decimalText(available)));
}

QString numberText(int number, int width)
{
    return text::padWithZeros(text::decimalText(number), width);
}

} // namespace pool
