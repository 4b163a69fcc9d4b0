// The draw's logic without widgets: the random source, the number texts of
// the draw and the count line.

#include "draw/DrawPool.h"
#include "draw/RandomSource.h"
#include "seams/Clock.h"

#include <QtTest>

class TestDrawLogic : public QObject {
    Q_OBJECT
private slots:
    void generatorMatchesTheClassicSequence();
    void seedingMovesTheOffset_data();
    void seedingMovesTheOffset();
    void randomBetween_data();
    void randomBetween();
    void numberTexts_data();
    void numberTexts();
    void countLines();
};

void TestDrawLogic::generatorMatchesTheClassicSequence()
{
    // The well-known output of this generator from state 1.
    RandomSource random;
    // Setting a fixed state makes next give the same five outputs on every run.
    random.setState(1);
    QList<int> outputs;
    for (int i = 0; i < 5; ++i)
        outputs << random.next();
    QCOMPARE(outputs, (QList<int>{41, 18467, 6334, 26500, 19169}));
}

void TestDrawLogic::seedingMovesTheOffset_data()
{
    QTest::addColumn<quint32>("tick");
    QTest::addColumn<qint32>("offset");
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<qint32>("nextOffset");
    // All rows follow one rule: the seed is tick plus offset, wrapping at 32 bits, and the offset
    // then grows by seed % 256 plus 100; the wrap row gives a seed of 0x10 and an offset of 0x20 +
    // 16 + 100 = 148, and the negative row gives 40 and -10 + 40 + 100 = 130.
    QTest::newRow("plain") << 1000u << 0 << 1000u << 332;          // 1000 % 256 = 232
    QTest::newRow("offset added") << 1000u << 332 << 1332u << 484; // 1332 % 256 = 52
    QTest::newRow("wraps at 32 bits") << 0xFFFFFFF0u << 0x20 << 0x10u << 0x20 + 0x10 + 100;
    QTest::newRow("negative offset") << 50u << -10 << 40u << -10 + 40 + 100;
}

void TestDrawLogic::seedingMovesTheOffset()
{
    QFETCH(quint32, tick);
    QFETCH(qint32, offset);
    QFETCH(quint32, seed);
    QFETCH(qint32, nextOffset);
    ManualClock clock;
    clock.setTickCount(tick);
    // seedRandom reads its tick from the installed clock.
    Clock::install(&clock);
    RandomSource random;
    random.setSeedOffset(offset);
    random.seedRandom();
    // Uninstalled before the checks, because a failing QCOMPARE returns at once and would leave a
    // clock on the stack installed for later tests.
    Clock::install(nullptr);
    QCOMPARE(random.state(), seed);
    QCOMPARE(random.seedOffset(), nextOffset);
}

void TestDrawLogic::randomBetween_data()
{
    QTest::addColumn<int>("low");
    QTest::addColumn<int>("high");
    QTest::addColumn<int>("expected");
    QTest::addColumn<bool>("advances");
    // From state 1 the generator's next output is 41.
    QTest::newRow("1..5") << 1 << 5 << 1 + 41 % 5 << true;
    // Swapped bounds are put in order; a negative low becomes 0, so 0..4 gives 41 % 5 = 1, and
    // 1..120 gives 1 + 41 = 42.
    QTest::newRow("swapped bounds") << 5 << 1 << 1 + 41 % 5 << true;
    QTest::newRow("negative low counts as 0") << -3 << 4 << 41 % 5 << true;
    QTest::newRow("1..120") << 1 << 120 << 42 << true;
    // Equal bounds return that bound, and a range entirely below 0 returns 0; neither uses an
    // output, so the state stays at 1.
    QTest::newRow("equal bounds") << 7 << 7 << 7 << false;
    QTest::newRow("both negative") << -5 << -1 << 0 << false;
    // The span 0..2147483647 holds 2^31 values, one more than an int can hold, yet the result is
    // still 41.
    QTest::newRow("widest range") << 0 << 2147483647 << 41 << true;
}

void TestDrawLogic::randomBetween()
{
    QFETCH(int, low);
    QFETCH(int, high);
    QFETCH(int, expected);
    QFETCH(bool, advances);
    RandomSource random;
    random.setState(1);
    QCOMPARE(random.randomBetween(low, high), expected);
    QCOMPARE(random.state() != 1u, advances);
}

void TestDrawLogic::numberTexts_data()
{
    QTest::addColumn<int>("available");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("expected");
    // padWidth is at least 2 and grows with the digits of the available count (5 and 99 give 2,
    // 120 gives 3); numberText pads with zeros and never cuts a longer number.
    QTest::newRow("5 available") << 5 << 3 << QStringLiteral("03");
    QTest::newRow("1 available") << 1 << 1 << QStringLiteral("01");
    QTest::newRow("99 available") << 99 << 7 << QStringLiteral("07");
    QTest::newRow("120 available") << 120 << 7 << QStringLiteral("007");
    QTest::newRow("longer than the width") << 5 << 100 << QStringLiteral("100");
    QTest::newRow("number 0") << 5 << 0 << QStringLiteral("00");
}

void TestDrawLogic::numberTexts()
{
    QFETCH(int, available);
    QFETCH(int, number);
    QFETCH(QString, expected);
    QCOMPARE(pool::numberText(number, pool::padWidth(available)), expected);
}

void TestDrawLogic::countLines()
{
    // countLine prints its numbers as given, including -1.
    QCOMPARE(pool::countLine(12, 10), QStringLiteral("共12题，可用10题！"));
    QCOMPARE(pool::countLine(-1, 0), QStringLiteral("共-1题，可用0题！"));
    QCOMPARE(pool::noQuestionsLine(), QStringLiteral("该科目暂无可用题目！"));
}

QTEST_GUILESS_MAIN(TestDrawLogic)
#include "tst_drawlogic.moc"
