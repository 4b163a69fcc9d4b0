#pragma once
// The drawing pool: the available questions of one subject, in the order the
// query returns them. Each entry keeps the question's identity (its ID and
// stored picture path) beside its number, so the drawn entry is the very
// question that is shown and marked, whatever its label.

#include <QList>
#include <QString>

struct PoolEntry {
    int number = 0; // integer value of tihaoid; 0 without leading digits
    qint64 id = -1; // tiku.ID; -1 when unknown
    QString path;   // lujing as stored
};

struct PoolQuery {
    int total = 0;            // recordCount: every question of the subject, -1 when the query failed
    QList<PoolEntry> entries; // the available ones; read only when total is not 0
};

namespace pool {

// Reads the subject's questions through the shared connection. When rows
// were found (or the query failed) the recordset and the connection are
// closed afterwards; a subject without rows leaves them open.
PoolQuery query(const QString& subject);

// "共12题，可用10题！"
QString countLine(int total, int available);
QString noQuestionsLine(); // "该科目暂无可用题目！"

// Digits of the count of available questions, at least 2.
int padWidth(int available);
// The number padded with zeros to width; longer numbers stay whole.
QString numberText(int number, int width);

} // namespace pool
