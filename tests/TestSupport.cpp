#include "TestSupport.h"

#include "app/AppState.h"
#include "app/Clock.h"
#include "app/Dialogs.h"
#include "app/MainWindow.h"
#include "db/Database.h"
#include "draw/PictureReader.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QMouseEvent>

#include <sqlite3.h>

namespace {
// Every test process reads pictures as the program does, with the reader set
// up as the application is created, before any test has run.
void setUpPictureReader()
{
    picture::setUpReader();
}
} // namespace
Q_COREAPP_STARTUP_FUNCTION(setUpPictureReader)

TestRun::TestRun(bool writeDatabase)
{
    setRunDirectory(m_dir.path());
    db::setSessionPath(appState().dbPath);
    appState().returnPage = 0;
    appState().onHome = false;
    appState().imageToShow.clear();
    appState().config = Config();
    dialogs::setScripted(true);
    dialogs::clearShownMessages();
    if (writeDatabase)
        db::writeDatabaseTemplate(dbPath());
}

TestRun::~TestRun()
{
    db::closeAll();
    Clock::install(nullptr);
}

QString TestRun::runDir() const
{
    return appState().runDir;
}

QString TestRun::dbPath() const
{
    return appState().dbPath;
}

std::unique_ptr<MainWindow> TestRun::makeWindow(bool startUp)
{
    auto window = std::make_unique<MainWindow>();
    if (startUp)
        window->startUp();
    // The program builds the pages right after the first frame; tests that
    // look controls up by name need them at once.
    window->bankPage();
    return window;
}

namespace {
struct Handle {
    sqlite3* db = nullptr;
    explicit Handle(const QString& path)
    {
        sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    }
    ~Handle() { sqlite3_close(db); }
};
} // namespace

bool TestRun::exec(const QString& sql)
{
    Handle h(dbPath());
    return h.db && sqlite3_exec(h.db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

QList<QStringList> TestRun::rows(const QString& sql)
{
    QList<QStringList> result;
    Handle h(dbPath());
    sqlite3_stmt* stmt = nullptr;
    if (!h.db || sqlite3_prepare_v2(h.db, sql.toUtf8().constData(), -1, &stmt, nullptr) != SQLITE_OK)
        return result;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        QStringList row;
        for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
            if (sqlite3_column_type(stmt, i) == SQLITE_NULL)
                row << QStringLiteral("<NULL>");
            else
                row << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, i)));
        }
        result << row;
    }
    sqlite3_finalize(stmt);
    return result;
}

QString TestRun::value(const QString& sql)
{
    const QList<QStringList> r = rows(sql);
    return r.isEmpty() || r.first().isEmpty() ? QString() : r.first().first();
}

QString TestRun::makePicture(const QString& path, const QSize& size, const QColor& colour, const char* format)
{
    const QString full = QDir::isAbsolutePath(path) ? path : QDir(m_dir.path()).filePath(path);
    QDir().mkpath(QFileInfo(full).absolutePath());
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    image.save(full, format);
    return QDir::toNativeSeparators(full);
}

void leftDrag(QWidget* target, const QPoint& at, const QPoint& delta)
{
    const QPoint global = target->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QMouseEvent drag(QEvent::MouseMove, at + delta, global + delta, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drag);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(target, &release);
}
