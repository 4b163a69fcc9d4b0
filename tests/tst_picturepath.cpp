// Where a stored picture path leads, whichever platform stored it, and what
// is stored for a chosen file inside and outside the run directory.

#include "base/AppState.h"
#include "pictures/PicturePath.h"

#include <QDir>
#include <QFileInfo>
#include <QtTest>

class TestPicturePath : public QObject {
    Q_OBJECT
private slots:
    void init();
    void resolve_data();
    void resolve();
    void storedPath_data();
    void storedPath();
};

namespace {
// A path from the root, as the system spells it: on Windows with the drive
// of the working folder in front.
QString absolute(const QString& path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}
const QString kRunDir = absolute(QStringLiteral("/opt/课堂")) + QLatin1Char('/');
} // namespace

void TestPicturePath::init()
{
    setRunDirectory(QStringLiteral("/opt/课堂"));
    QCOMPARE(appState().runDir, QDir::toNativeSeparators(kRunDir));
}

void TestPicturePath::resolve_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("file");
    QTest::newRow("empty names nothing") << QString() << QString();
    QTest::newRow("relative, stored on Windows") << "题库\\语文01.jpg" << kRunDir + "题库/语文01.jpg";
    QTest::newRow("relative, stored here") << "题库/语文01.jpg" << kRunDir + "题库/语文01.jpg";
    QTest::newRow("file beside the executable") << "main.jpg" << kRunDir + "main.jpg";
    QTest::newRow("absolute here") << "/home/t/图/语文01.jpg"
                                   << "/home/t/图/语文01.jpg";
    // A Windows drive or share is never taken as relative to the run directory.
    QTest::newRow("drive path") << "D:\\题库\\语文01.jpg"
                                << "D:/题库/语文01.jpg";
    QTest::newRow("share path") << "\\\\server\\题库\\a01.bmp"
                                << "//server/题库/a01.bmp";
    QTest::newRow("quote kept") << "题库\\o'neil01.jpg" << kRunDir + "题库/o'neil01.jpg";
}

void TestPicturePath::resolve()
{
    QFETCH(QString, stored);
    QFETCH(QString, file);
    QCOMPARE(picture::resolve(stored), file);
}

void TestPicturePath::storedPath_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("stored");
    const QString sep = QDir::separator();
    QTest::newRow("under the run directory") << kRunDir + "题库/语文01.jpg"
                                             << "题库" + sep + "语文01.jpg";
    QTest::newRow("beside the executable") << kRunDir + "main.jpg"
                                           << "main.jpg";
    // Elsewhere the whole path is kept, so the file can still be found.
    const QString outside = absolute(QStringLiteral("/home/t/语文01.jpg"));
    QTest::newRow("outside") << outside << QDir::toNativeSeparators(outside);
    // A sibling folder sharing the run directory's name as a prefix is outside.
    const QString sibling = absolute(QStringLiteral("/opt/课堂2/语文01.jpg"));
    QTest::newRow("prefix sibling") << sibling << QDir::toNativeSeparators(sibling);
}

void TestPicturePath::storedPath()
{
    QFETCH(QString, chosen);
    QFETCH(QString, stored);
    QCOMPARE(picture::storedPath(chosen), stored);
    // What is stored leads back to the file chosen.
    QCOMPARE(picture::resolve(picture::storedPath(chosen)), chosen);
}

QTEST_GUILESS_MAIN(TestPicturePath)
#include "tst_picturepath.moc"
