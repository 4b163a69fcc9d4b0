#pragma once
// What a picture file means to the bank and how questions are written:
// the label and number part taken from a file name, the insert statement,
// and the batch insert. No widgets; statements run on the shared connection,
// which the caller has opened.

#include <QString>
#include <QStringList>

namespace bank {

// The part of a path after its last separator; both "\" and "/" count, so a
// path stored on either platform gives its file name.
QString fileNameOf(const QString& path);
// The question label: the file name without its four-byte extension; empty
// when the name has four bytes or fewer.
QString labelOf(const QString& fileName);
// The number part of a label: its last two bytes (never half a character).
QString numberPartOf(const QString& label);

QString insertStatement(const QString& kemu, const QString& tihao, const QString& tihaoid, const QString& lujing);

struct BatchOutcome {
    int added = 0;
    QStringList refused; // the full paths the database did not take, in order
};

// Inserts one question per chosen file under the subject, all in one
// transaction: a refused row is skipped and the rest go in together, so an
// interrupted import leaves all of them or none.
BatchOutcome insertQuestions(const QString& subject, const QStringList& fullPaths);

} // namespace bank
