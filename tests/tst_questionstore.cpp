// The batch insert on its own: many rows go in a few statements, and a
// refused row anywhere among them leaves exactly that row out.

#include "TestSupport.h"

#include "bank/QuestionStore.h"
#include "db/Database.h"

#include <QtTest>

class TestQuestionStore : public QObject {
    Q_OBJECT
private slots:
    void refusedRowsAmongMany_data();
    void refusedRowsAmongMany();
    void transactionGivenUpKeepsNothing();
};

void TestQuestionStore::refusedRowsAmongMany_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<int>>("refused"); // indexes of files whose label is too long
    QTest::newRow("one statement, none refused") << 3 << QList<int>();
    QTest::newRow("many statements, none refused") << 450 << QList<int>();
    QTest::newRow("first and last refused") << 450 << QList<int>{0, 449};
    QTest::newRow("one refused in a later statement") << 450 << QList<int>{300};
    QTest::newRow("all refused") << 5 << QList<int>{0, 1, 2, 3, 4};
}

void TestQuestionStore::refusedRowsAmongMany()
{
    QFETCH(int, count);
    QFETCH(QList<int>, refused);
    TestRun run;
    QVERIFY(db::openSession());
    QStringList files;
    QStringList expectedRefused;
    QStringList expectedLabels;
    for (int i = 0; i < count; ++i) {
        // Eleven characters are one too many for a label; a quote is stored as typed.
        const QString label = refused.contains(i) ? QStringLiteral("O'长名字%1").arg(i, 7, 10, QLatin1Char('0'))
                                                  : QStringLiteral("O'题%1").arg(i, 4, 10, QLatin1Char('0'));
        files << run.runDir() + label + QStringLiteral(".jpg");
        (refused.contains(i) ? expectedRefused : expectedLabels) << label;
    }

    const bank::BatchOutcome outcome = bank::insertQuestions(QStringLiteral("语'文"), files);
    db::closeAll();

    QCOMPARE(outcome.added, count - int(refused.size()));
    QStringList refusedLabels;
    for (const QString& file : outcome.refused)
        refusedLabels << bank::labelOf(bank::fileNameOf(file));
    QCOMPARE(refusedLabels, expectedRefused);
    QStringList stored;
    for (const QStringList& row : run.rows(QStringLiteral("select tihao, kemu from tiku order by ID"))) {
        QCOMPARE(row.at(1), QStringLiteral("语'文"));
        stored << row.at(0);
    }
    QCOMPARE(stored, expectedLabels); // in the order chosen
}

void TestQuestionStore::transactionGivenUpKeepsNothing()
{
    // The engine itself rolls the whole transaction back (as on a full disk);
    // a trigger stands in for that failure here.
    TestRun run;
    QVERIFY(run.exec(QStringLiteral("CREATE TRIGGER give_up BEFORE INSERT ON tiku WHEN NEW.tihao = '题0300' "
                                    "BEGIN SELECT RAISE(ROLLBACK, 'gone'); END")));
    QVERIFY(db::openSession());
    QStringList files;
    for (int i = 0; i < 450; ++i)
        files << run.runDir() + QStringLiteral("题%1.jpg").arg(i, 4, 10, QLatin1Char('0'));

    const bank::BatchOutcome outcome = bank::insertQuestions(QStringLiteral("语文"), files);
    db::closeAll();

    QCOMPARE(outcome.added, 0);
    QCOMPARE(outcome.refused, files);
    QCOMPARE(run.value(QStringLiteral("select count(*) from tiku")), QStringLiteral("0"));
}

QTEST_GUILESS_MAIN(TestQuestionStore)
#include "tst_questionstore.moc"
