// Conversions and byte-counted text operations that the database file and
// every page depend on.

#include "base/TextConventions.h"
#include "seams/Clock.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <limits>

namespace {

// Builds a local date-time; the defaults give midnight, which the dateTimeText rows use to test
// dropping of zero fields.
QDateTime at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms));
}

// One code point stored as two UTF-16 units, used to check that byte-counted functions never split
// the pair.
const QString kSmile = QStringLiteral("\U0001F600"); // one character outside the BMP

} // namespace

class TestTextConventions : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void truthAndDecimal();
    void dateTimeText_data();
    void dateTimeText();
    void currentDateTimeDropsMilliseconds();
    void calendar_data();
    void calendar();
    void secondsBetween_data();
    void secondsBetween();

    void byteLength_data();
    void byteLength();
    void cuts_data();
    void cuts();
    void lastPositionOf_data();
    void lastPositionOf();
    void trimBlanks_data();
    void trimBlanks();
    void integerValue_data();
    void integerValue();
    void quotientAndRemainder_data();
    void quotientAndRemainder();
    void padWithZeros_data();
    void padWithZeros();

    void readWholeFile_data();
    void readWholeFile();

private:
    // Holds the files made once in initTestCase, shared by every readWholeFile row.
    QTemporaryDir m_dir;
};

void TestTextConventions::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QFile data(m_dir.filePath("pic.jpg"));
    QVERIFY(data.open(QIODevice::WriteOnly));
    // The explicit length keeps all nine bytes; without it QByteArray would stop at the first NUL.
    data.write(QByteArray("\xFF\xD8\x00\x01jpg\x00\xFF", 9));
    data.close();
    QFile empty(m_dir.filePath("empty.bmp"));
    QVERIFY(empty.open(QIODevice::WriteOnly));
    empty.close();
    // A folder, so reading a directory can be checked to give nothing.
    QVERIFY(QDir(m_dir.path()).mkdir(QStringLiteral("题库")));
}

void TestTextConventions::truthAndDecimal()
{
    QCOMPARE(text::truthText(true), QStringLiteral("真"));
    QCOMPARE(text::truthText(false), QStringLiteral("假"));
    QCOMPARE(text::decimalText(0), QStringLiteral("0"));
    QCOMPARE(text::decimalText(-5), QStringLiteral("-5"));
    QCOMPARE(text::decimalText(1234567), QStringLiteral("1234567"));
}

// The value is rounded to the nearest second (500 ms up, 499 down), then trailing zero fields are
// dropped, but inner zeros stay: 0:00:05 keeps 0时0分. Worked: 14:59:59.500 becomes 15:00:00, shown
// as 15时; 23:59:59.700 becomes next midnight, shown as the date alone. An invalid value gives an
// empty string.
void TestTextConventions::dateTimeText_data()
{
    QTest::addColumn<QDateTime>("value");
    QTest::addColumn<QString>("expected");

    QTest::newRow("full") << at(2024, 3, 5, 14, 7, 9) << QStringLiteral("2024年3月5日14时7分9秒");
    QTest::newRow("seconds only") << at(2024, 3, 5, 0, 0, 5) << QStringLiteral("2024年3月5日0时0分5秒");
    QTest::newRow("minutes") << at(2024, 3, 5, 14, 7) << QStringLiteral("2024年3月5日14时7分");
    QTest::newRow("hour") << at(2024, 3, 5, 8) << QStringLiteral("2024年3月5日8时");
    QTest::newRow("half a minute") << at(2024, 3, 5, 8, 0, 30) << QStringLiteral("2024年3月5日8时0分30秒");
    QTest::newRow("midnight") << at(2024, 3, 5) << QStringLiteral("2024年3月5日");
    QTest::newRow("two-digit fields") << at(2026, 12, 11, 23, 59, 58) << QStringLiteral("2026年12月11日23时59分58秒");
    QTest::newRow("just under half") << at(2024, 3, 5, 14, 7, 8, 499) << QStringLiteral("2024年3月5日14时7分8秒");
    QTest::newRow("half rounds up") << at(2024, 3, 5, 14, 7, 8, 500) << QStringLiteral("2024年3月5日14时7分9秒");
    QTest::newRow("rounds to the hour") << at(2024, 3, 5, 14, 59, 59, 500) << QStringLiteral("2024年3月5日15时");
    QTest::newRow("rounds to next day") << at(2024, 3, 5, 23, 59, 59, 700) << QStringLiteral("2024年3月6日");
    QTest::newRow("rounds to next year") << at(2024, 12, 31, 23, 59, 59, 500) << QStringLiteral("2025年1月1日");
    QTest::newRow("invalid") << QDateTime() << QString();
}

void TestTextConventions::dateTimeText()
{
    QFETCH(QDateTime, value);
    QFETCH(QString, expected);
    QCOMPARE(text::dateTimeText(value), expected);
}

void TestTextConventions::currentDateTimeDropsMilliseconds()
{
    ManualClock clock;
    clock.setNow(at(2024, 3, 5, 14, 7, 9, 900));
    // Uninstalled before the comparison, so a failing check cannot leave the manual clock
    // installed for later tests.
    Clock::install(&clock);
    const QDateTime now = text::currentDateTime();
    Clock::install(nullptr);
    // 900 ms is dropped, not rounded up to the next second.
    QCOMPARE(now, at(2024, 3, 5, 14, 7, 9));
}

// Sunday is 1 and Saturday 7, unlike QDate::dayOfWeek, which counts Monday as 1 and Sunday as 7.
void TestTextConventions::calendar_data()
{
    QTest::addColumn<QDateTime>("value");
    QTest::addColumn<int>("dayOfWeek");

    QTest::newRow("sunday") << at(2024, 3, 3, 23, 59, 59) << 1;
    QTest::newRow("monday") << at(2024, 3, 4) << 2;
    QTest::newRow("tuesday") << at(2024, 3, 5, 14, 7, 9) << 3;
    QTest::newRow("saturday") << at(2024, 3, 9, 12) << 7;
    QTest::newRow("leap day") << at(2024, 2, 29, 6) << 5;
}

void TestTextConventions::calendar()
{
    QFETCH(QDateTime, value);
    QFETCH(int, dayOfWeek);
    QCOMPARE(text::dayOfWeek(value), dayOfWeek);
    // dateOnly keeps the date and sets the time to midnight.
    QCOMPARE(text::dateOnly(value), QDateTime(value.date(), QTime(0, 0)));
}

// The result is a minus b in whole seconds, truncated toward zero: +500 ms gives 0 and −1500 ms
// gives −1.
void TestTextConventions::secondsBetween_data()
{
    QTest::addColumn<QDateTime>("a");
    QTest::addColumn<QDateTime>("b");
    QTest::addColumn<qint64>("expected");

    const QDateTime t = at(2024, 3, 5, 14, 7, 9);
    QTest::newRow("equal") << t << t << qint64(0);
    QTest::newRow("90 seconds") << t.addSecs(90) << t << qint64(90);
    QTest::newRow("clock set back") << t << t.addSecs(90) << qint64(-90);
    QTest::newRow("over midnight") << at(2024, 3, 6, 0, 0, 10) << at(2024, 3, 5, 23, 59, 50) << qint64(20);
    QTest::newRow("one day") << t.addDays(1) << t << qint64(86400);
    QTest::newRow("under half a second") << t.addMSecs(499) << t << qint64(0);
    QTest::newRow("half a second, cut") << t.addMSecs(500) << t << qint64(0);
    QTest::newRow("a second and a half back") << t << t.addMSecs(1500) << qint64(-1);
}

void TestTextConventions::secondsBetween()
{
    QFETCH(QDateTime, a);
    QFETCH(QDateTime, b);
    QFETCH(qint64, expected);
    QCOMPARE(text::secondsBetween(a, b), expected);
}

// ASCII counts one byte and every other character two, including full-width digits and é; a
// surrogate pair counts two, so "a", the pair and "b" total 4, and a lone surrogate also counts
// two.
void TestTextConventions::byteLength_data()
{
    QTest::addColumn<QString>("s");
    QTest::addColumn<int>("expected");

    QTest::newRow("empty") << QString() << 0;
    QTest::newRow("ascii") << QStringLiteral("C:\\a.jpg") << 8;
    QTest::newRow("mixed") << QStringLiteral("语文1") << 5;
    QTest::newRow("full-width digit") << QStringLiteral("０７") << 4;
    QTest::newRow("latin-1 letter") << QStringLiteral("é") << 2;
    QTest::newRow("surrogate pair") << QStringLiteral("a") + kSmile + QStringLiteral("b") << 4;
    QTest::newRow("lone surrogate") << QString(QChar(0xD83D)) << 2;
}

void TestTextConventions::byteLength()
{
    QFETCH(QString, s);
    QFETCH(int, expected);
    QCOMPARE(text::byteLength(s), expected);
}

// Both take up to n bytes from their end without splitting a character. For "语文1" (5 bytes) with
// n=2, the left gives 语 and the right only 1, since 文1 needs 3; with n=4 the right gives 文1. n≤0
// gives nothing and n past the length gives the whole text.
void TestTextConventions::cuts_data()
{
    QTest::addColumn<QString>("s");
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("left");
    QTest::addColumn<QString>("right");

    const QString yuwen = QStringLiteral("语文1");
    QTest::newRow("zero") << yuwen << 0 << QString() << QString();
    QTest::newRow("negative") << yuwen << -3 << QString() << QString();
    QTest::newRow("whole") << yuwen << 5 << yuwen << yuwen;
    QTest::newRow("beyond") << yuwen << 99 << yuwen << yuwen;
    QTest::newRow("split char left out") << yuwen << 2 << QStringLiteral("语") << QStringLiteral("1");
    QTest::newRow("whole char") << yuwen << 3 << QStringLiteral("语") << QStringLiteral("文1");
    QTest::newRow("four") << yuwen << 4 << QStringLiteral("语文") << QStringLiteral("文1");
    QTest::newRow("one byte of a char") << QStringLiteral("语文") << 1 << QString() << QString();
    QTest::newRow("pair kept whole") << kSmile + QStringLiteral("ab") << 3 << kSmile + QStringLiteral("a")
                                     << QStringLiteral("ab");
    QTest::newRow("pair left out") << QStringLiteral("a") + kSmile << 2 << QStringLiteral("a") << kSmile;
    QTest::newRow("empty") << QString() << 4 << QString() << QString();
}

void TestTextConventions::cuts()
{
    QFETCH(QString, s);
    QFETCH(int, n);
    QFETCH(QString, left);
    QFETCH(QString, right);
    QCOMPARE(text::leftBytes(s, n), left);
    QCOMPARE(text::rightBytes(s, n), right);
}

// The result is the 1-based byte position where the last match starts, or −1. Worked: in
// "题库\语文\01.jpg" 题库 fills bytes 1–4, the first backslash is 5, 语文 is 6–9, so the last backslash is
// 10. An empty part gives 1 unless the text is empty too.
void TestTextConventions::lastPositionOf_data()
{
    QTest::addColumn<QString>("s");
    QTest::addColumn<QString>("part");
    QTest::addColumn<int>("expected");

    QTest::newRow("path") << QStringLiteral("C:\\a\\b.jpg") << QStringLiteral("\\") << 5;
    QTest::newRow("absent") << QStringLiteral("b.jpg") << QStringLiteral("\\") << -1;
    QTest::newRow("counts bytes") << QStringLiteral("题库\\语文\\01.jpg") << QStringLiteral("\\") << 10;
    QTest::newRow("longer part") << QStringLiteral("abab") << QStringLiteral("ab") << 3;
    QTest::newRow("chinese part") << QStringLiteral("a语文语") << QStringLiteral("语") << 6;
    QTest::newRow("part at start") << QStringLiteral("题库") << QStringLiteral("题库") << 1;
    QTest::newRow("part longer than text") << QStringLiteral("ab") << QStringLiteral("abc") << -1;
    QTest::newRow("case-sensitive") << QStringLiteral("ABC") << QStringLiteral("b") << -1;
    QTest::newRow("empty part") << QStringLiteral("abc") << QString() << 1;
    QTest::newRow("both empty") << QString() << QString() << -1;
    QTest::newRow("empty text") << QString() << QStringLiteral("\\") << -1;
    QTest::newRow("after a pair") << kSmile + QStringLiteral("\\x") << QStringLiteral("\\") << 3;
    // A lone low surrogate is not found inside the pair.
    QTest::newRow("never inside a pair") << kSmile << QString(QChar(0xDE00)) << -1;
}

void TestTextConventions::lastPositionOf()
{
    QFETCH(QString, s);
    QFETCH(QString, part);
    QFETCH(int, expected);
    QCOMPARE(text::lastPositionOf(s, part), expected);
}

// Only ASCII spaces and U+3000 are removed, and only at the ends; tabs, CR and LF stay.
void TestTextConventions::trimBlanks_data()
{
    QTest::addColumn<QString>("s");
    QTest::addColumn<QString>("expected");

    QTest::newRow("spaces") << QStringLiteral("  语文 1  ") << QStringLiteral("语文 1");
    QTest::newRow("full-width") << QStringLiteral("\u3000 数学\u3000英语 \u3000") << QStringLiteral("数学\u3000英语");
    QTest::newRow("only blanks") << QStringLiteral(" \u3000 ") << QString();
    QTest::newRow("control characters stay") << QStringLiteral("\t a\r\n") << QStringLiteral("\t a\r\n");
    QTest::newRow("nothing to trim") << QStringLiteral("物理") << QStringLiteral("物理");
    QTest::newRow("empty") << QString() << QString();
}

void TestTextConventions::trimBlanks()
{
    QFETCH(QString, s);
    QFETCH(QString, expected);
    QCOMPARE(text::trimBlanks(s), expected);
}

// Leading blanks, U+3000 and tabs are skipped; full-width digits and minus are read; a sign must
// touch the digits; reading stops at the first non-digit; no digits gives 0; out-of-range values
// clamp to the int limits.
void TestTextConventions::integerValue_data()
{
    QTest::addColumn<QString>("s");
    QTest::addColumn<int>("expected");

    QTest::newRow("leading zero") << QStringLiteral("01") << 1;
    QTest::newRow("full-width digit") << QStringLiteral("0７") << 7;
    QTest::newRow("all full-width") << QStringLiteral("－３２") << -32;
    QTest::newRow("empty") << QString() << 0;
    QTest::newRow("letters") << QStringLiteral("ab") << 0;
    QTest::newRow("trailing letters") << QStringLiteral("12ab") << 12;
    QTest::newRow("blank first") << QStringLiteral(" 3") << 3;
    QTest::newRow("full-width blank first") << QStringLiteral("\u30003") << 3;
    QTest::newRow("tab first") << QStringLiteral("\t4") << 4;
    QTest::newRow("signs") << QStringLiteral("-5") << -5;
    QTest::newRow("plus") << QStringLiteral("+6") << 6;
    QTest::newRow("sign then blank") << QStringLiteral("- 3") << 0;
    QTest::newRow("chinese stops") << QStringLiteral("12号题") << 12;
    QTest::newRow("int max") << QStringLiteral("2147483647") << std::numeric_limits<int>::max();
    QTest::newRow("int min") << QStringLiteral("-2147483648") << std::numeric_limits<int>::min();
    QTest::newRow("too big") << QStringLiteral("99999999999999999999") << std::numeric_limits<int>::max();
    QTest::newRow("too small") << QStringLiteral("-99999999999999999999") << std::numeric_limits<int>::min();
}

void TestTextConventions::integerValue()
{
    QFETCH(QString, s);
    QFETCH(int, expected);
    QCOMPARE(text::integerValue(s), expected);
}

// The quotient truncates toward zero and the remainder takes the dividend's sign: −7 by 2 gives −3
// and −1. A zero divisor gives 0 and 0, and min by −1 clamps to max.
void TestTextConventions::quotientAndRemainder_data()
{
    QTest::addColumn<qint64>("a");
    QTest::addColumn<qint64>("b");
    QTest::addColumn<qint64>("quotient");
    QTest::addColumn<qint64>("remainder");

    const qint64 min = std::numeric_limits<qint64>::min();
    const qint64 max = std::numeric_limits<qint64>::max();
    QTest::newRow("positive") << qint64(3725) << qint64(60) << qint64(62) << qint64(5);
    QTest::newRow("negative dividend") << qint64(-7) << qint64(2) << qint64(-3) << qint64(-1);
    QTest::newRow("negative divisor") << qint64(7) << qint64(-2) << qint64(-3) << qint64(1);
    QTest::newRow("both negative") << qint64(-7) << qint64(-2) << qint64(3) << qint64(-1);
    QTest::newRow("zero dividend") << qint64(0) << qint64(60) << qint64(0) << qint64(0);
    QTest::newRow("zero divisor") << qint64(7) << qint64(0) << qint64(0) << qint64(0);
    QTest::newRow("overflowing quotient") << min << qint64(-1) << max << qint64(0);
}

void TestTextConventions::quotientAndRemainder()
{
    QFETCH(qint64, a);
    QFETCH(qint64, b);
    QFETCH(qint64, quotient);
    QFETCH(qint64, remainder);
    QCOMPARE(text::integerQuotient(a, b), quotient);
    QCOMPARE(text::remainderOf(a, b), remainder);
}

// Zeros are added on the left until the byte length reaches width: 语 is 2 bytes, so width 3 adds
// one zero. A minus sign gets no special place.
void TestTextConventions::padWithZeros_data()
{
    QTest::addColumn<QString>("s");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("expected");

    QTest::newRow("one digit") << QStringLiteral("5") << 2 << QStringLiteral("05");
    QTest::newRow("exact") << QStringLiteral("12") << 2 << QStringLiteral("12");
    QTest::newRow("longer") << QStringLiteral("123") << 2 << QStringLiteral("123");
    QTest::newRow("empty") << QString() << 3 << QStringLiteral("000");
    QTest::newRow("negative number") << QStringLiteral("-5") << 3 << QStringLiteral("0-5");
    QTest::newRow("chinese counts two") << QStringLiteral("语") << 3 << QStringLiteral("0语");
    QTest::newRow("no width") << QStringLiteral("7") << 0 << QStringLiteral("7");
}

void TestTextConventions::padWithZeros()
{
    QFETCH(QString, s);
    QFETCH(int, width);
    QFETCH(QString, expected);
    QCOMPARE(text::padWithZeros(s, width), expected);
}

// The relative row is resolved against the current folder, which the test sets to m_dir; missing
// files, folders and an empty path all give an empty array.
void TestTextConventions::readWholeFile_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("expected");

    const QByteArray bytes("\xFF\xD8\x00\x01jpg\x00\xFF", 9);
    QTest::newRow("every byte") << m_dir.filePath("pic.jpg") << bytes;
    QTest::newRow("relative to current dir") << QStringLiteral("pic.jpg") << bytes;
    QTest::newRow("empty file") << m_dir.filePath("empty.bmp") << QByteArray();
    QTest::newRow("missing") << m_dir.filePath("none.jpg") << QByteArray();
    QTest::newRow("directory") << m_dir.filePath("题库") << QByteArray();
    QTest::newRow("empty path") << QString() << QByteArray();
}

void TestTextConventions::readWholeFile()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, expected);
    const QString oldDir = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_dir.path()));
    const QByteArray got = text::readWholeFile(path);
    // Restored before the comparison, so a failing row cannot leave the current folder changed for
    // the rows after it.
    QDir::setCurrent(oldDir);
    QCOMPARE(got, expected);
}

// No widgets are needed, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestTextConventions)
#include "tst_textconventions.moc"
