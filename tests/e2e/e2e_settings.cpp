// With real clicks and keys: save a setting and find it in the database;
// page through a bank of two questions in the preview with the arrow keys
// and close it with Esc.
#include "E2eDriver.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QtTest>

namespace {
// The preview has an empty title; it is the program's visible window that
// covers the whole screen.
QString fullScreenWindow(const E2eApp& app, const QSize& screen, bool wanted, int timeoutMs = 15000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        QString found;
        const QStringList ids = E2eApp::xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                 QStringLiteral("--class"), QStringLiteral("tarvin")})
                                    .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (const QString& id : ids)
            if (id != app.mainWindow() && app.geometry(id).size() == screen)
                found = id;
        if (found.isEmpty() != wanted)
            return found.isEmpty() ? QStringLiteral("gone") : found;
        E2eApp::settle(100);
    }
    return QString();
}

QColor centreColour(const E2eApp& app, const QSize& screen)
{
    // The middle of the picture box, where a small picture is centred.
    const QImage image = app.grab(QRect(screen.width() / 2 - 5, 36 + (screen.height() - 38) / 2 - 5, 10, 10));
    return mostlyUniform(image) ? image.pixelColor(5, 5) : QColor();
}
} // namespace

class E2eSettings : public QObject {
    Q_OBJECT
private slots:
    void saveSettingAndPreviewBank();
};

void E2eSettings::saveSettingAndPreviewBank()
{
    E2eApp app;
    QVERIFY2(app.start(), "the window titled vurozo did not appear");
    QCOMPARE(app.rows(QStringLiteral("select chongfu from config")).value(0).value(0), QStringLiteral("0"));

    app.click(QPoint(1 + 728 + 100, 37 + 145 + 40)); // 系统设置
    app.click(QPoint(1 + 64 + 10, 37 + 35 + 12));    // 题目是否可以重复抽取
    app.click(QPoint(1 + 64 + 50, 37 + 296 + 16));   // 保存配置
    QVERIFY2(!app.waitForWindow(QStringLiteral("提醒")).isEmpty(), "no message after saving");
    app.key(QStringLiteral("Return"));
    QVERIFY(app.waitForWindowGone(QStringLiteral("提醒")));
    QCOMPARE(app.rows(QStringLiteral("select chongfu from config")).value(0).value(0), QStringLiteral("1"));

    // A bank of two questions, written while the program holds no connection.
    const QColor colours[] = {Qt::red, Qt::green};
    for (int i = 0; i < 2; ++i) {
        const QString stored = QStringLiteral("题库/语文0%1.bmp").arg(i + 1);
        QImage picture(300, 200, QImage::Format_RGB32);
        picture.fill(colours[i]);
        QVERIFY(QDir(app.runDir()).mkpath(QStringLiteral("题库")));
        QVERIFY(picture.save(QDir(app.runDir()).filePath(stored), "BMP"));
        QVERIFY(app.exec(QStringLiteral("insert into tiku (kemu, tihao, tihaoid, lujing) values "
                                        "('语文', '语文0%1', '0%1', '%2')")
                             .arg(i + 1)
                             .arg(stored)));
    }

    app.click(QPoint(917 + 50, 40 + 20));           // ←返回
    app.click(QPoint(1 + 80 + 100, 37 + 145 + 40)); // 题库管理
    app.click(QPoint(1 + 520 + 33, 37 + 16 + 12));  // 预览题目, no row selected
    const QSize screen = QGuiApplication::primaryScreen()->size();
    const QString preview = fullScreenWindow(app, screen, true);
    QVERIFY2(!preview.isEmpty(), "the preview did not cover the screen");
    QCOMPARE(app.geometry(preview).topLeft(), QPoint(0, 0));
    QCOMPARE(centreColour(app, screen), QColor(Qt::white));

    app.key(QStringLiteral("Right"));
    QCOMPARE(centreColour(app, screen), QColor(Qt::red));
    app.key(QStringLiteral("Right"));
    QCOMPARE(centreColour(app, screen), QColor(Qt::green));
    app.key(QStringLiteral("Right")); // the last row: nothing changes
    QCOMPARE(centreColour(app, screen), QColor(Qt::green));
    app.key(QStringLiteral("Left"));
    QCOMPARE(centreColour(app, screen), QColor(Qt::red));

    app.key(QStringLiteral("Escape"));
    QCOMPARE(fullScreenWindow(app, screen, false), QStringLiteral("gone"));

    app.click(QPoint(990 + 8, 10 + 8)); // ×
    QVERIFY2(app.waitForExit(), "the program did not end");
    QCOMPARE(app.exitCode(), 0);
}

QTEST_MAIN(E2eSettings)
#include "e2e_settings.moc"
