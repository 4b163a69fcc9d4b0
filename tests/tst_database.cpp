// The database layer against real files: the blank database, the column
// rules, the statements the program sends, the recordset's results, and the
// files a connect must refuse.

#include "db/Database.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <ctime>

using namespace db;

namespace {

// Writes the bytes over any old content; true only when the file opened and every byte went out,
// so a short write counts as failure.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Returns the whole file, or an empty array when it cannot be opened, so a missing file and an
// empty one read alike.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Builds a 4096-byte file: the 20-byte header that the connectRefuses rows call an Access file,
// then zeros.
QByteArray jetHeader()
{
    // The explicit length keeps the embedded NUL bytes, where a plain C-string constructor would
    // stop at the first one.
    QByteArray bytes("\x00\x01\x00\x00Standard Jet DB\x00", 20);
    bytes.append(4096 - bytes.size(), '\x00');
    return bytes;
}

// Produces 8192 bytes from a linear congruential step with a fixed seed, so every run writes the
// same file and a failure can be reproduced.
QByteArray randomBytes()
{
    QByteArray bytes(8192, Qt::Uninitialized);
    quint32 x = 12345;
    for (char& b : bytes) {
        x = x * 1664525u + 1013904223u;
        // Takes the top byte of each state, because the low bits of such a generator repeat with
        // short periods.
        b = char(x >> 24);
    }
    return bytes;
}

} // namespace

class TestDatabase : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void blankDatabaseContent();
    void accessDialectStatements();
    void statementResults_data();
    void statementResults();
    void duplicatesAllowed();
    void defaultsAndNullReads();
    void recordsetStates();
    void connectRefuses_data();
    void connectRefuses();
    void connectClosesFirst();
    void hostileTextStoredAsTyped_data();
    void hostileTextStoredAsTyped();
    void transactionRollsBackUnlessCommitted();
    void writeTemplateReplacesFile();
    void sessionHelpers();

private:
    // Returns -1 when the source cannot be opened, as recordCount does then, so a dropped table
    // shows as -1 rather than 0.
    int rowCount(const QString& source, int kind = DbRecordset::Table);

    // Recreated in init for each test; resetting it deletes the directory and the database file in
    // it.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_path;
    // Kept across tests: init reconnects and rebinds them, and cleanup closes them.
    DbConnection m_conn;
    DbRecordset m_rs;
};

void TestDatabase::initTestCase()
{
    // A zone away from UTC, so a default taken in UTC would show. Windows
    // takes its zone from its settings, where Qt reads it, while its C
    // runtime (and so SQLite) would follow TZ: there the zone stays.
#ifndef Q_OS_WIN
    qputenv("TZ", "CST-8");
    // Makes the C runtime reread TZ after qputenv changed it; without it the old zone could stay
    // in force.
    tzset();
#endif
}

void TestDatabase::init()
{
    // A fresh directory and template database for each test, so no test sees rows that another
    // left.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_path = m_dir->filePath(QStringLiteral("tiku.mdb"));
    QVERIFY(writeDatabaseTemplate(m_path));
    QVERIFY(m_conn.connectAccess(m_path, QString()));
    // An unbound recordset refuses to open, as recordsetStates shows.
    QVERIFY(m_rs.bind(&m_conn));
}

void TestDatabase::cleanup()
{
    // Closes the recordset, then its connection, then the session objects that closeAll covers
    // (opened by sessionHelpers), all before the directory and its files go.
    m_rs.close();
    m_conn.close();
    closeAll();
    m_dir.reset();
}

int TestDatabase::rowCount(const QString& source, int kind)
{
    // The open result is ignored: on failure recordCount gives -1, and that is what is returned.
    m_rs.open(source, kind);
    const int n = m_rs.recordCount();
    m_rs.close();
    return n;
}

void TestDatabase::blankDatabaseContent()
{
    QCOMPARE(rowCount(QStringLiteral("kemu")), 0);
    QCOMPARE(rowCount(QStringLiteral("tiku")), 0);

    QVERIFY(m_rs.open(QStringLiteral("config"), DbRecordset::Table));
    QCOMPARE(m_rs.recordCount(), 1);
    int id = 0;
    // Each starts at the opposite of its expected value, so a read that succeeds without setting
    // its output fails the comparison.
    bool useimage = false, chongfu = true, jishi = false, chuangkou = false;
    QString imageaddr;
    QVERIFY(m_rs.readInt(QStringLiteral("ID"), id));
    QVERIFY(m_rs.readBool(QStringLiteral("useimage"), useimage));
    QVERIFY(m_rs.readText(QStringLiteral("imageaddr"), imageaddr));
    QVERIFY(m_rs.readBool(QStringLiteral("chongfu"), chongfu));
    QVERIFY(m_rs.readBool(QStringLiteral("jishi"), jishi));
    QVERIFY(m_rs.readBool(QStringLiteral("chuangkou"), chuangkou));
    QCOMPARE(id, 1);
    QVERIFY(useimage);
    QCOMPARE(imageaddr, QStringLiteral("main.jpg"));
    QVERIFY(!chongfu);
    QVERIFY(jishi);
    QVERIFY(chuangkou);

    // The file is SQLite under an .mdb name, and its catalogue must list both named indexes on
    // tiku.
    QCOMPARE(rowCount(QStringLiteral("select name from sqlite_master where type='index' and tbl_name='tiku' "
                                     "and name in ('tihaoid','keyong')"),
                      DbRecordset::Query),
             2);
    // The first row added to an empty table gets 1.
    QVERIFY(m_conn.executeSql(QStringLiteral("INSERT INTO kemu (name) VALUES ('语文')")));
    QVERIFY(m_rs.open(QStringLiteral("kemu"), DbRecordset::Table));
    QVERIFY(m_rs.readInt(QStringLiteral("ID"), id));
    QCOMPARE(id, 1);
}

// The statements exactly as the pages send them.
void TestDatabase::accessDialectStatements()
{
    // After these run, kemu holds only 数学 (ID 2 renamed, and 'x' with ID 1 deleted), the tiku row
    // has had keyong set to true and then false, and config holds the second update's values.
    const char* statements[] = {
        "INSERT INTO kemu (name) VALUES ('x')",
        "INSERT INTO kemu (name) VALUES ('语文')",
        "update kemu set name='数学' where ID=2",
        "delete from kemu where name='x'",
        "INSERT INTO tiku (kemu,tihao,tihaoid,lujing) VALUES ('数学','数学01','01','题库\\数学01.jpg')",
        "update tiku set keyong=true where ID=1",
        "update tiku set usetime='2024-03-05 14:07:09' where ID=1",
        "update tiku set kemu='数学',tihao='数学01',lujing='a.jpg',keyong=false where tihao = '数学01'",
        "update config set useimage=true,imageaddr='main.jpg',chongfu=false,jishi=true,chuangkou=true where ID = 1",
        "update config set useimage=false,imageaddr='',chongfu=true,jishi=false,chuangkou=false where ID = 1",
    };
    for (const char* sql : statements)
        QVERIFY2(m_conn.executeSql(QString::fromUtf8(sql)), sql);

    // usetime is written as text and must read back exactly as written.
    QVERIFY(m_rs.open(QStringLiteral("select * from tiku where kemu='数学'"), DbRecordset::Query));
    QCOMPARE(m_rs.recordCount(), 1);
    bool keyong = true;
    QString lujing, usetime;
    QVERIFY(m_rs.readBool(QStringLiteral("keyong"), keyong));
    QVERIFY(m_rs.readText(QStringLiteral("lujing"), lujing));
    QVERIFY(m_rs.readText(QStringLiteral("usetime"), usetime));
    QVERIFY(!keyong);
    QCOMPARE(lujing, QStringLiteral("a.jpg"));
    QCOMPARE(usetime, QStringLiteral("2024-03-05 14:07:09"));

    QVERIFY(m_rs.open(QStringLiteral("select * from kemu"), DbRecordset::Query));
    QCOMPARE(m_rs.recordCount(), 1);
    QString name;
    QVERIFY(m_rs.readText(QStringLiteral("name"), name));
    QCOMPARE(name, QStringLiteral("数学"));

    QVERIFY(m_rs.open(QStringLiteral("config"), DbRecordset::Table));
    bool chongfu = false, useimage = true;
    QVERIFY(m_rs.readBool(QStringLiteral("chongfu"), chongfu));
    QVERIFY(m_rs.readBool(QStringLiteral("useimage"), useimage));
    QVERIFY(chongfu);
    QVERIFY(!useimage);
}

void TestDatabase::statementResults_data()
{
    // result is what executeSql must return; kemuRows is how many kemu rows exist afterwards,
    // which shows whether any part of a refused text ran.
    QTest::addColumn<QString>("sql");
    QTest::addColumn<bool>("result");
    QTest::addColumn<int>("kemuRows");

    // Ten CJK characters fit and eleven do not, so the limit counts characters; ten of these
    // characters are thirty bytes of UTF-8.
    QTest::newRow("10 Chinese characters") << "INSERT INTO kemu (name) VALUES ('一二三四五六七八九十')" << true << 1;
    QTest::newRow("11 Chinese characters") << "INSERT INTO kemu (name) VALUES ('一二三四五六七八九十一')" << false << 0;
    QTest::newRow("imageaddr of 256") << "update config set imageaddr='" + QString(256, u'图') + "' where ID = 1"
                                      << false << 0;
    QTest::newRow("tihao of 11")
        << "INSERT INTO tiku (kemu,tihao,tihaoid,lujing) VALUES ('语文','语文0123456789','89','a')" << false << 0;
    QTest::newRow("empty tihao") << "INSERT INTO tiku (kemu,tihao,tihaoid,lujing) VALUES ('语文','','','a')" << false
                                 << 0;
    QTest::newRow("missing tihao") << "INSERT INTO tiku (kemu,lujing) VALUES ('语文','a')" << false << 0;
    // Setting a yes/no column to NULL fails, and jishi stays true.
    QTest::newRow("yes/no set to NULL") << "update config set jishi=NULL where ID = 1" << false << 0;
    // An update or delete that matches no row is not an error.
    QTest::newRow("update matching no row") << "update tiku set keyong=true where ID=12" << true << 0;
    QTest::newRow("delete matching no row") << "delete from kemu where name='无'" << true << 0;
    QTest::newRow("bad syntax") << "updat tiku set keyong=true" << false << 0;
    QTest::newRow("no such table") << "delete from timu" << false << 0;
    QTest::newRow("empty text") << "" << false << 0;
    QTest::newRow("comment only") << "-- nothing" << false << 0;
    // A text holding more than one statement is refused before any of it runs: kemuRows 0 shows
    // that the leading insert did not happen either.
    QTest::newRow("two statements") << "select 1; drop table tiku" << false << 0;
    QTest::newRow("first of two not run") << "INSERT INTO kemu (name) VALUES ('a'); drop table tiku" << false << 0;
    QTest::newRow("second after an empty one")
        << "INSERT INTO kemu (name) VALUES ('a'); ; drop table tiku" << false << 0;
    QTest::newRow("second after NUL") << QStringLiteral("INSERT INTO kemu (name) VALUES ('a')") + QChar(0) +
                                             "drop table tiku"
                                      << false << 0;
    // Blanks, a semicolon and comments after the only statement do not count as a second
    // statement.
    QTest::newRow("trailing blanks") << "INSERT INTO kemu (name) VALUES ('a') ; \n\t " << true << 1;
    QTest::newRow("trailing line comment") << "INSERT INTO kemu (name) VALUES ('a'); -- done" << true << 1;
    QTest::newRow("trailing block comment") << "INSERT INTO kemu (name) VALUES ('a') /* done */" << true << 1;
}

void TestDatabase::statementResults()
{
    QFETCH(QString, sql);
    QFETCH(bool, result);
    QFETCH(int, kemuRows);

    // Afterwards tiku must still exist and be empty (a dropped table would give -1), and config
    // must keep its defaults, so a refused text leaves no partial effect.
    QCOMPARE(m_conn.executeSql(sql), result);
    QCOMPARE(rowCount(QStringLiteral("kemu")), kemuRows);
    QCOMPARE(rowCount(QStringLiteral("tiku")), 0);
    QVERIFY(m_rs.open(QStringLiteral("config"), DbRecordset::Table));
    QString imageaddr;
    bool jishi = false;
    QVERIFY(m_rs.readText(QStringLiteral("imageaddr"), imageaddr));
    QVERIFY(m_rs.readBool(QStringLiteral("jishi"), jishi));
    QCOMPARE(imageaddr, QStringLiteral("main.jpg"));
    QVERIFY(jishi);
}

void TestDatabase::duplicatesAllowed()
{
    // Neither kemu.name nor tiku.tihao is unique: both inserts succeed twice.
    for (int i = 0; i < 2; ++i) {
        QVERIFY(m_conn.executeSql(QStringLiteral("INSERT INTO kemu (name) VALUES ('语文')")));
        QVERIFY(m_conn.executeSql(
            QStringLiteral("INSERT INTO tiku (kemu,tihao,tihaoid,lujing) VALUES ('语文','语文01','01','a.jpg')")));
    }
    QCOMPARE(rowCount(QStringLiteral("kemu")), 2);
    QCOMPARE(rowCount(QStringLiteral("select * from tiku where tihao='语文01'"), DbRecordset::Query), 2);
}

void TestDatabase::defaultsAndNullReads()
{
    // A one-second margin on each side, because createtime holds whole seconds; with TZ at CST-8,
    // a default taken in UTC would fall eight hours outside the window.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    QVERIFY(m_conn.executeSql(QStringLiteral("INSERT INTO kemu (name) VALUES ('语文')")));
    const QDateTime after = QDateTime::currentDateTime().addSecs(1);
    QVERIFY(m_conn.executeSql(
        QStringLiteral("INSERT INTO tiku (kemu,tihao,tihaoid,lujing) VALUES ('语文','语文01','01','a.jpg')")));

    QVERIFY(m_rs.open(QStringLiteral("kemu"), DbRecordset::Table));
    QString createtime;
    QVERIFY(m_rs.readText(QStringLiteral("createtime"), createtime));
    const QDateTime created = QDateTime::fromString(createtime, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    QVERIFY2(created >= before && created <= after, qPrintable(createtime));

    QVERIFY(m_rs.open(QStringLiteral("tiku"), DbRecordset::Table));
    QString text = QStringLiteral("old");
    bool flag = true;
    int number = 7;
    // A NULL usetime still reads successfully: a null string as text, false as a bool, 0 as an
    // int.
    QVERIFY(m_rs.readText(QStringLiteral("usetime"), text));
    QCOMPARE(text, QString());
    QVERIFY(m_rs.readBool(QStringLiteral("usetime"), flag));
    QVERIFY(!flag);
    QVERIFY(m_rs.readInt(QStringLiteral("usetime"), number));
    QCOMPARE(number, 0);
    flag = true;
    // keyong defaults to false when the insert does not name it.
    QVERIFY(m_rs.readBool(QStringLiteral("keyong"), flag));
    QVERIFY(!flag);
    // An integer column read as text gives its digits; tihaoid keeps its leading zero, so it is
    // stored as text.
    QVERIFY(m_rs.readText(QStringLiteral("ID"), text));
    QCOMPARE(text, QStringLiteral("1"));
    QVERIFY(m_rs.readText(QStringLiteral("tihaoid"), text));
    QCOMPARE(text, QStringLiteral("01"));

    number = 7;
    QVERIFY(!m_rs.readInt(QStringLiteral("kemu"), number)); // text column: out unchanged
    QCOMPARE(number, 7);
    flag = true;
    // A failed readBool still sets its output to false, unlike readInt.
    QVERIFY(!m_rs.readBool(QStringLiteral("kemu"), flag));
    QVERIFY(!flag);
    // A missing field fails and leaves a null string in the output.
    QVERIFY(!m_rs.readText(QStringLiteral("nosuchfield"), text));
    QCOMPARE(text, QString());
}

void TestDatabase::recordsetStates()
{
    // A recordset never bound or opened counts -1, is at end, and every read fails and clears its
    // output.
    DbRecordset never;
    QString text = QStringLiteral("old");
    QVERIFY(never.isEof());
    QCOMPARE(never.recordCount(), -1);
    QVERIFY(!never.moveFirst());
    QVERIFY(!never.readText(QStringLiteral("ID"), text));
    QCOMPARE(text, QString());
    QVERIFY(!never.open(QStringLiteral("tiku"), DbRecordset::Table)); // not bound

    // A failed open leaves the recordset closed: count -1, at end.
    QVERIFY(!m_rs.open(QStringLiteral("timu"), DbRecordset::Table));
    QCOMPARE(m_rs.recordCount(), -1);
    QVERIFY(m_rs.isEof());
    // Table mode takes a bare name, so a statement appended to it is refused; so are an
    // unterminated quote and a null query.
    QVERIFY(!m_rs.open(QStringLiteral("tiku; drop table kemu"), DbRecordset::Table));
    QVERIFY(!m_rs.open(QStringLiteral("select * from tiku where kemu='语"), DbRecordset::Query));
    QVERIFY(!m_rs.open(QString(), DbRecordset::Query));

    for (int i = 1; i <= 3; ++i)
        QVERIFY(m_conn.executeSql(QStringLiteral("INSERT INTO kemu (name) VALUES ('科%1')").arg(i)));
    // A recordset only reads.
    QVERIFY(!m_rs.open(QStringLiteral("delete from kemu"), DbRecordset::Query));
    // The refused delete left all three rows in place.
    QCOMPARE(rowCount(QStringLiteral("kemu")), 3);

    QVERIFY(m_rs.open(QStringLiteral("kemu"), DbRecordset::Table));
    QVERIFY(m_conn.executeSql(QStringLiteral("INSERT INTO kemu (name) VALUES ('科4')")));
    QCOMPARE(m_rs.recordCount(), 3); // a snapshot
    QStringList names;
    QVERIFY(m_rs.moveFirst());
    // Rows come in insertion order, 科1 to 科3; the loop ends when moveNext passes the last row.
    for (; !m_rs.isEof(); m_rs.moveNext()) {
        QVERIFY(m_rs.readText(QStringLiteral("name"), text));
        names << text;
    }
    QCOMPARE(names, QStringList({"科1", "科2", "科3"}));
    // Past the end, moveNext fails, reads clear their output, and cell gives nullptr.
    QVERIFY(!m_rs.moveNext());
    QVERIFY(!m_rs.readText(QStringLiteral("name"), text));
    QCOMPARE(text, QString());
    QCOMPARE(m_rs.cell(0), nullptr);

    QVERIFY(m_rs.moveFirst());
    // fieldIndex gives the position that cell takes; cell points at that value in the current row.
    const int column = m_rs.fieldIndex(QStringLiteral("name"));
    QVERIFY(column >= 0);
    QCOMPARE(m_rs.cell(column)->toString(), QStringLiteral("科1"));
    // close returns the recordset to the never-opened state.
    m_rs.close();
    QCOMPARE(m_rs.recordCount(), -1);
    QVERIFY(m_rs.isEof());

    // A query that matches nothing still opens successfully, with count 0 and at end at once.
    QVERIFY(m_rs.open(QStringLiteral("select * from kemu where name='无'"), DbRecordset::Query));
    QCOMPARE(m_rs.recordCount(), 0);
    QVERIFY(m_rs.isEof());
}

void TestDatabase::connectRefuses_data()
{
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QByteArray>("bytes");

    // The 16-byte SQLite header with its NUL kept, then 4080 filler bytes: 4096 bytes in which the
    // header alone must not be enough to connect.
    QByteArray sqliteHeaderThenGarbage("SQLite format 3\0", 16);
    sqliteHeaderThenGarbage.append(4080, '\xa5');

    QTest::newRow("missing file") << false << QByteArray();
    QTest::newRow("0-byte file") << true << QByteArray();
    QTest::newRow("random bytes") << true << randomBytes();
    QTest::newRow("Access file") << true << jetHeader();
    QTest::newRow("header then garbage") << true << sqliteHeaderThenGarbage;
}

void TestDatabase::connectRefuses()
{
    QFETCH(bool, exists);
    QFETCH(QByteArray, bytes);

    // A second file, so the refused file is the only one touched and tiku.mdb stays as init left
    // it.
    const QString path = m_dir->filePath(QStringLiteral("other.mdb"));
    if (exists)
        QVERIFY(writeFile(path, bytes));

    QVERIFY(!m_conn.connectAccess(path, QString()));
    QVERIFY(!m_conn.isOpen());
    QVERIFY(!m_conn.executeSql(QStringLiteral("select 1")));
    // A missing file is not created, and an existing one keeps every byte.
    QCOMPARE(QFile::exists(path), exists);
    if (exists)
        QCOMPARE(readFile(path), bytes);
    // Hidden files are counted too: only tiku.mdb and, when written, other.mdb may remain, with no
    // journal or temporary file beside them.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden).size(), exists ? 2 : 1);
}

void TestDatabase::connectClosesFirst()
{
    QVERIFY(m_conn.isOpen());
    // Connecting to the same file while open succeeds, and the password argument is ignored.
    QVERIFY(m_conn.connectAccess(m_path, QStringLiteral("ignored")));
    // A failed connect leaves the connection closed even though it was open before, so connect
    // closes the old one first.
    QVERIFY(!m_conn.connectAccess(m_dir->filePath(QStringLiteral("missing.mdb"))));
    QVERIFY(!m_conn.isOpen());
    m_conn.close(); // closing a closed connection is harmless
    QVERIFY(m_conn.connectAccess(m_path));
}

void TestDatabase::hostileTextStoredAsTyped_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("stored");

    QTest::newRow("statement break") << "'; drop table tiku; --"
                                     << "'; drop table tiku; --";
    QTest::newRow("always true") << "' or '1'='1"
                                 << "' or '1'='1";
    QTest::newRow("apostrophe") << "O'Brien"
                                << "O'Brien";
    QTest::newRow("backslash quote") << "\\'; delete from kemu; --"
                                     << "\\'; delete from kemu; --";
    // The NUL is dropped and the rest is kept, so the text after it is neither cut off nor run.
    QTest::newRow("NUL cut") << QStringLiteral("a") + QChar(0) + "'); drop table tiku; --"
                             << "a'); drop table tiku; --";
}

void TestDatabase::hostileTextStoredAsTyped()
{
    QFETCH(QString, text);
    QFETCH(QString, stored);

    // A row with keep.jpg that every statement below must leave untouched.
    QVERIFY(m_conn.executeSql(QStringLiteral("INSERT INTO kemu (name) VALUES ('语文')")));
    QVERIFY(m_conn.executeSql(
        QStringLiteral("INSERT INTO tiku (kemu,tihao,tihaoid,lujing) VALUES ('语文','语文01','01','keep.jpg')")));

    // The same escaped text goes into insert, select, update and delete, and each must match only
    // the stored value.
    const QString q = quoted(text);
    QVERIFY(
        m_conn.executeSql("INSERT INTO tiku (kemu,tihao,tihaoid,lujing) VALUES ('语文','语文02','02','" + q + "')"));
    QVERIFY(m_rs.open("select * from tiku where lujing='" + q + "'", DbRecordset::Query));
    QCOMPARE(m_rs.recordCount(), 1);
    QString lujing;
    QVERIFY(m_rs.readText(QStringLiteral("lujing"), lujing));
    QCOMPARE(lujing, stored);

    QVERIFY(m_conn.executeSql("update tiku set keyong=true where lujing='" + q + "'"));
    // Only the new row was marked, so no text widened the WHERE clause.
    QCOMPARE(rowCount(QStringLiteral("select * from tiku where keyong=true"), DbRecordset::Query), 1);
    QVERIFY(m_conn.executeSql("delete from tiku where lujing='" + q + "'"));

    // After the delete, only the keep.jpg row remains, still unmarked.
    QCOMPARE(
        rowCount(QStringLiteral("select * from tiku where lujing='keep.jpg' and keyong=false"), DbRecordset::Query), 1);
    QCOMPARE(rowCount(QStringLiteral("tiku")), 1);
    QCOMPARE(rowCount(QStringLiteral("kemu")), 1);
}

void TestDatabase::transactionRollsBackUnlessCommitted()
{
    const QString insert = QStringLiteral("INSERT INTO kemu (name) VALUES ('语文')");
    {
        // Inside the transaction, the same connection sees the uncommitted row.
        DbTransaction transaction(m_conn);
        QVERIFY(transaction.isActive());
        QVERIFY(m_conn.executeSql(insert));
        QCOMPARE(rowCount(QStringLiteral("kemu")), 1);
    }
    QCOMPARE(rowCount(QStringLiteral("kemu")), 0);
    {
        DbTransaction transaction(m_conn);
        QVERIFY(m_conn.executeSql(insert));
        // After commit the transaction is inactive, so leaving the scope has nothing to roll back.
        QVERIFY(transaction.commit());
        QVERIFY(!transaction.isActive());
    }
    QCOMPARE(rowCount(QStringLiteral("kemu")), 1);

    DbConnection closed;
    // On a closed connection no transaction starts, and commit fails.
    DbTransaction none(closed);
    QVERIFY(!none.isActive());
    QVERIFY(!none.commit());
}

void TestDatabase::writeTemplateReplacesFile()
{
    QVERIFY(m_conn.executeSql(QStringLiteral("INSERT INTO kemu (name) VALUES ('语文')")));
    m_conn.close();
    // A journal left by the old file must not be played into the new one.
    QVERIFY(writeFile(m_path + "-journal", randomBytes()));

    QVERIFY(writeDatabaseTemplate(m_path));
    // The file holds exactly the template's bytes and the stale journal is gone, so the earlier
    // insert is lost.
    QCOMPARE(readFile(m_path), databaseTemplate());
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{"tiku.mdb"});
    QVERIFY(m_conn.connectAccess(m_path));
    QCOMPARE(rowCount(QStringLiteral("kemu")), 0);

    // A path whose folders do not exist: the write fails and leaves no file.
    const QString unreachable = m_dir->filePath(QStringLiteral("no/such/dir/tiku.mdb"));
    QVERIFY(!writeDatabaseTemplate(unreachable));
    QVERIFY(!QFile::exists(unreachable));
}

void TestDatabase::sessionHelpers()
{
    m_conn.close();
    setSessionPath(m_path);
    // openSession opens connection() on the path that was set, and recordset() reads through it.
    QVERIFY(openSession());
    QVERIFY(connection().isOpen());
    QVERIFY(recordset().open(QStringLiteral("config"), DbRecordset::Table));
    closeAll();
    QVERIFY(!recordset().isOpen());
    QVERIFY(!connection().isOpen());

    setSessionPath(m_dir->filePath(QStringLiteral("missing.mdb")));
    // A missing path is not created by openSession, and the session recordset then cannot open.
    QVERIFY(!openSession());
    QVERIFY(!recordset().open(QStringLiteral("config"), DbRecordset::Table));
    QCOMPARE(recordset().recordCount(), -1);
    QVERIFY(!QFile::exists(m_dir->filePath(QStringLiteral("missing.mdb"))));
}

QTEST_GUILESS_MAIN(TestDatabase)
#include "tst_database.moc"
