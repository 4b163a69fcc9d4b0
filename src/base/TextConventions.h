#pragma once
// Text, number and time conventions shared by every subsystem. Texts are held
// as QString, but every length, position and cut counts bytes the way the
// code page 936 form of the text would: an ASCII character counts 1, every
// other character 2. A cut never splits a character.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace text {

QString truthText(bool value);                // "真" / "假"
QString decimalText(qint64 value);            // -5, 0, 12
QString dateTimeText(const QDateTime& value); // 2024年3月5日14时7分9秒
QDateTime currentDateTime();                  // local, whole seconds (through the clock seam)
QDateTime dateOnly(const QDateTime& value);
int dayOfWeek(const QDateTime& value);                         // 1 Sunday .. 7 Saturday
qint64 secondsBetween(const QDateTime& a, const QDateTime& b); // a - b

int byteLength(const QString& s);
QString leftBytes(const QString& s, int n);
QString rightBytes(const QString& s, int n);
int lastPositionOf(const QString& s, const QString& part); // 1-based byte position or -1
QString trimBlanks(const QString& s);                      // ASCII space and U+3000 only
int integerValue(const QString& s);                        // leading integer, full-width folded
qint64 integerQuotient(qint64 a, qint64 b);
qint64 remainderOf(qint64 a, qint64 b);
QByteArray readWholeFile(const QString& path); // empty on any failure

QString padWithZeros(const QString& s, int width);

// A report's list of what was refused: the names joined by "、", the first
// ten only, then " 等 N " and the unit when there are more.
QString namedFew(const QStringList& names, const QString& unit);

} // namespace text
