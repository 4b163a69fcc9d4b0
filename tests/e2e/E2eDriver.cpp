/*
 * Sets up a private copy of the program and its shipped files in a temporary folder, launches it,
 * and drives it from outside. xdotool subprocesses find windows, read their geometry and send
 * pointer and key input, while short-lived XCB connections read the work area and destroy windows.
 * Window ids travel as the decimal strings xdotool prints, so geometry, clickIn and destroyWindow
 * take what waitForWindow returned. The SQLite helpers open the run folder's database file anew on
 * each call, so they work beside the running program's own connection. WindowManager and Panel
 * start openbox and tint2 with environments pointed at their own temporary folders, and both end
 * through endHelper when destroyed.
 */
#include "E2eDriver.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QRegularExpression>
#include <QPixmap>
#include <QScreen>
#include <QStandardPaths>
#include <QThread>

#include <cstdlib>
#include <signal.h>
#include <sqlite3.h>
#include <xcb/xcb.h>

namespace {
// Recursively copies from into to, creating each target folder first. It leaves out the database
// file named by dbPath() and any file whose name starts with "tarvin"; the executable is copied
// separately by the constructor.
void copyTree(const QString& from, const QString& to)
{
    QDir source(from);
    QDir().mkpath(to);
    for (const QFileInfo& info : source.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString target = QDir(to).filePath(info.fileName());
        if (info.isDir())
            copyTree(info.filePath(), target);
        else if (info.fileName() != QLatin1String("tiku.mdb") && !info.fileName().startsWith(QLatin1String("tarvin")))
            QFile::copy(info.filePath(), target);
    }
}
} // namespace

E2eApp::E2eApp()
{
    // The shipped files (background, sample bank) but no database: the
    // program must write its own.
    copyTree(qEnvironmentVariable("TARVIN_RUN_FILES"), m_dir.path());
    // The copy takes the fixed name that startFor and startAgain launch, then gets owner read,
    // write and execute permission so it can be run.
    QFile::copy(qEnvironmentVariable("TARVIN_EXE"), m_dir.filePath(QStringLiteral("tarvin")));
    QFile::setPermissions(m_dir.filePath(QStringLiteral("tarvin")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

E2eApp::~E2eApp()
{
    // The process is killed outright, with up to 5 s to reap it, before the members are destroyed.
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

bool E2eApp::start(const QStringList& args)
{
    // startFor keeps no window id, so the window is searched for again here and stored for click()
    // and mainWindow(). If that second search finds nothing, m_window stays empty while true is
    // still returned.
    if (!startFor(QStringLiteral("vurozo"), args))
        return false;
    m_window = waitForWindow(QStringLiteral("vurozo"));
    return true;
}

bool E2eApp::startFor(const QString& title, const QStringList& args)
{
    m_process.setProgram(m_dir.filePath(QStringLiteral("tarvin")));
    m_process.setArguments(args);
    // The working directory is the system temporary folder, not the run folder that holds the
    // executable and its files.
    m_process.setWorkingDirectory(QDir::tempPath());
    // The program's output goes straight to the test's own stdout and stderr rather than being
    // buffered.
    m_process.setProcessChannelMode(QProcess::ForwardedChannels);
    m_process.start();
    if (!m_process.waitForStarted(10000))
        return false;
    const QString window = waitForWindow(title);
    settle(500);
    // False when no window appeared within waitForWindow's default 15 s, even though the process
    // is left running for the destructor to kill.
    return !window.isEmpty();
}

int E2eApp::startAgain(const QStringList& args, int timeoutMs) const
{
    // A separate QProcess leaves m_process and the running instance untouched, while still
    // launching the same executable from the same run folder.
    QProcess again;
    again.setWorkingDirectory(QDir::tempPath());
    again.setProcessChannelMode(QProcess::ForwardedChannels);
    again.start(m_dir.filePath(QStringLiteral("tarvin")), args);
    if (!again.waitForFinished(timeoutMs)) {
        again.kill();
        again.waitForFinished(5000);
        return -1;
    }
    // A crash or a kill by signal also yields -1, so -1 covers both a timeout and an abnormal end.
    return again.exitStatus() == QProcess::NormalExit ? again.exitCode() : -1;
}

QString E2eApp::activeWindow()
{
    return xdotool({QStringLiteral("getactivewindow")});
}

QString E2eApp::xdotool(const QStringList& args, int timeoutMs)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    // The wait's result is ignored. On a timeout or a failed start, whatever output arrived, often
    // none, is returned, so callers read an empty string as "nothing found".
    p.waitForFinished(timeoutMs);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

void E2eApp::settle(int ms)
{
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
}

QString E2eApp::waitForWindow(const QString& title, int timeoutMs) const
{
    QDeadlineTimer deadline(timeoutMs);
    // Escaping and anchoring make xdotool's name regex match only the whole title; a dot or
    // bracket in the title matches only itself.
    const QString pattern = QLatin1Char('^') + QRegularExpression::escape(title) + QLatin1Char('$');
    while (!deadline.hasExpired()) {
        const QStringList ids =
            xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), pattern})
                .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // When several windows match, the last id in xdotool's output is taken.
        if (!ids.isEmpty())
            return ids.last();
        // Polls every 100 ms, so the default 15000 ms allows roughly 150 searches.
        QThread::msleep(100);
    }
    return QString();
}

bool E2eApp::waitForWindowGone(const QString& title, int timeoutMs) const
{
    QDeadlineTimer deadline(timeoutMs);
    const QString pattern = QLatin1Char('^') + QRegularExpression::escape(title) + QLatin1Char('$');
    while (!deadline.hasExpired()) {
        // Empty output also results when xdotool fails to run, which this reads as the window
        // being gone.
        if (xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), pattern})
                .isEmpty())
            return true;
        QThread::msleep(100);
    }
    return false;
}

QRect E2eApp::geometry(const QString& window)
{
    // --shell prints KEY=value lines, which are parsed into a hash. A missing key reads as 0, so
    // an unknown window gives QRect(0,0,0,0). For example, X=341, Y=192, WIDTH=683 and HEIGHT=384
    // give QRect(341,192,683,384).
    const QString out = xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window});
    QHash<QString, int> values;
    for (const QString& line : out.split(QLatin1Char('\n'))) {
        const int eq = line.indexOf(QLatin1Char('='));
        // eq > 0 skips lines without '=' and lines that start with it.
        if (eq > 0)
            values.insert(line.left(eq), line.mid(eq + 1).toInt());
    }
    return QRect(values.value(QStringLiteral("X")), values.value(QStringLiteral("Y")),
                 values.value(QStringLiteral("WIDTH")), values.value(QStringLiteral("HEIGHT")));
}

void E2eApp::click(const QPoint& pos) const
{
    clickIn(m_window, pos);
}

void E2eApp::clickIn(const QString& window, const QPoint& pos)
{
    const QRect g = geometry(window);
    // pos is made absolute from the window's top-left: a window at 100,50 and pos 10,20 put the
    // pointer at 110,70.
    xdotool({QStringLiteral("mousemove"), QString::number(g.x() + pos.x()), QString::number(g.y() + pos.y())});
    settle(100);
    xdotool({QStringLiteral("click"), QStringLiteral("1")});
    settle(400);
}

void E2eApp::key(const QString& keyName) const
{
    xdotool({QStringLiteral("key"), keyName});
    settle(400);
}

void E2eApp::typeText(const QString& text) const
{
    // Characters are typed 30 ms apart.
    xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), text});
    settle(300);
}

QImage E2eApp::grab(const QRect& rect)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    // Window id 0 grabs from the whole desktop, so rect is taken in screen coordinates.
    return screen->grabWindow(0, rect.x(), rect.y(), rect.width(), rect.height()).toImage();
}

void E2eApp::sendSignal(int number) const
{
    // The signal goes only to a running child, so the pid belongs to this program.
    if (m_process.state() == QProcess::Running)
        ::kill(static_cast<pid_t>(m_process.processId()), number);
}

bool E2eApp::destroyWindow(const QString& window)
{
    bool ok = false;
    // The id must be a decimal number as xdotool prints it. A non-number leaves ok false and skips
    // the request, though the connection is still opened and closed.
    const xcb_window_t id = window.toUInt(&ok);
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (ok && !xcb_connection_has_error(connection)) {
        // Checking the request waits for the server's answer, so the result tells whether the
        // destroy was accepted. XCB allocates the error with malloc, hence free.
        xcb_generic_error_t* error = xcb_request_check(connection, xcb_destroy_window_checked(connection, id));
        ok = !error;
        std::free(error);
    } else {
        ok = false;
    }
    xcb_disconnect(connection);
    return ok;
}

QRect E2eApp::workArea()
{
    QRect area;
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (!xcb_connection_has_error(connection)) {
        const char name[] = "_NET_WORKAREA";
        xcb_intern_atom_reply_t* atom =
            xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, sizeof name - 1, name), nullptr);
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        if (atom && atom->atom != XCB_ATOM_NONE) {
            xcb_get_property_reply_t* reply = xcb_get_property_reply(
                connection, xcb_get_property(connection, 0, root, atom->atom, XCB_ATOM_CARDINAL, 0, 4), nullptr);
            // The value length is in bytes, so 16 bytes means all four 32-bit values arrived.
            if (reply && xcb_get_property_value_length(reply) >= 16) {
                const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(reply));
                // For example, a 1366×768 screen with a 40-pixel bottom panel gives
                // QRect(0,0,1366,728).
                area = QRect(int(v[0]), int(v[1]), int(v[2]), int(v[3]));
            }
            std::free(reply);
        }
        std::free(atom);
    }
    xcb_disconnect(connection);
    return area;
}

bool E2eApp::waitForExit(int timeoutMs)
{
    // waitForFinished is false for a process that has already ended.
    return m_process.state() == QProcess::NotRunning || m_process.waitForFinished(timeoutMs);
}

QList<QStringList> E2eApp::rows(const QString& sql) const
{
    QList<QStringList> result;
    sqlite3* db = nullptr;
    // The handle is closed even after a failed open, since sqlite3_open_v2 can still return one.
    // The empty result then looks the same as a query with no rows.
    if (sqlite3_open_v2(dbPath().toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return result;
    }
    sqlite3_stmt* stmt = nullptr;
    // A failed prepare leaves stmt null; finalizing null does nothing, and the result stays empty.
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &stmt, nullptr) == SQLITE_OK) {
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            QStringList row;
            for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
                const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
                // Every column is read as text, so an integer 0 becomes "0". SQL NULL becomes
                // "<NULL>" to stay distinct from an empty string.
                row << (t ? QString::fromUtf8(t) : QStringLiteral("<NULL>"));
            }
            result << row;
        }
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return result;
}

bool E2eApp::exec(const QString& sql) const
{
    sqlite3* db = nullptr;
    const bool done =
        sqlite3_open_v2(dbPath().toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
        sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return done;
}

bool E2eApp::addTwoSubjects() const
{
    QDir(runDir()).mkpath(QStringLiteral("题库"));
    for (const QString& subject : {QStringLiteral("语文"), QStringLiteral("数学")}) {
        if (!exec(QStringLiteral("insert into kemu (name) values ('%1')").arg(subject)))
            return false;
        for (int i = 1; i <= 3; ++i) {
            // Names run subject+"01" to subject+"03", with tihaoid "01" to "03". The red channel
            // grows by 30 per question so the three pictures differ.
            const QString name = subject + QStringLiteral("0%1").arg(i);
            QImage picture(800, 600, QImage::Format_RGB32);
            picture.fill(QColor(30 * i, 120, 60));
            if (!picture.save(runDir() + QStringLiteral("/题库/") + name + QStringLiteral(".jpg"), "JPG") ||
                !exec(QStringLiteral("insert into tiku (kemu,tihao,tihaoid,lujing) values "
                                     "('%1','%2','0%3','题库\\%2.jpg')")
                          .arg(subject, name)
                          .arg(i)))
                return false;
        }
    }
    return true;
}

QStringList E2eApp::usedLabels() const
{
    QStringList labels;
    // keyong is tested by SQLite's truthiness, and ordering by ID keeps the bank's order.
    for (const QStringList& row : rows(QStringLiteral("select tihao from tiku where keyong order by ID")))
        labels << row.value(0);
    return labels;
}

QStringList E2eApp::recordLines() const
{
    QFile file(QDir(runDir()).filePath(QStringLiteral("抽题记录.csv")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Lines are split on CRLF with empty ones dropped; a missing file gives an empty list.
    QStringList lines = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    if (!lines.isEmpty())
        lines.removeFirst(); // the column names
    return lines;
}

// Counts each exact colour, and a null image counts as uniform.
bool mostlyUniform(const QImage& image)
{
    if (image.isNull())
        return true;
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y)];
    int top = 0;
    for (int c : counts)
        top = qMax(top, c);
    // One colour must exceed 95 %: a 200×100 grab has 20000 pixels and needs more than 19000 of
    // one colour. Multiplying before dividing keeps the integer rounding small.
    return top > image.width() * image.height() * 95 / 100;
}

bool WindowManager::start()
{
    const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
    // False when openbox is not on PATH.
    if (openbox.isEmpty())
        return false;
    // Its log goes to a folder of the test's own, not into the user's cache.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), m_cache.path());
    m_process.setProcessEnvironment(environment);
    m_process.start(openbox, {QStringLiteral("--sm-disable")});
    if (!m_process.waitForStarted(10000))
        return false;
    // After a fixed 1.5 s wait, an openbox that has already exited makes start return false.
    E2eApp::settle(1500);
    return m_process.state() == QProcess::Running;
}

bool Panel::start(int height)
{
    const QString tint2 = QStandardPaths::findExecutable(QStringLiteral("tint2"));
    // m_home must exist, because the config file, HOME and the XDG folders all go there.
    if (tint2.isEmpty() || !m_home.isValid())
        return false;
    // A task bar and nothing else, whose height stays reserved.
    const QString config = m_home.filePath(QStringLiteral("tint2rc"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Only the task bar item, at full width and height pixels tall at the bottom. With
    // strut_policy follow_size, the window manager reserves that height.
    file.write(QStringLiteral("panel_items = T\n"
                              "panel_size = 100% %1\n"
                              "panel_position = bottom center horizontal\n"
                              "panel_layer = top\n"
                              "strut_policy = follow_size\n"
                              "autohide = 0\n")
                   .arg(height)
                   .toUtf8());
    file.close();
    // Its settings and caches go to a folder of the test's own.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), m_home.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.path());
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), m_home.path());
    m_process.setProcessEnvironment(environment);
    m_process.start(tint2, {QStringLiteral("-c"), config});
    if (!m_process.waitForStarted(10000))
        return false;
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // Polls for up to 10 s in 100 ms steps until the work area has shrunk by the panel's height.
    // On a 768-pixel screen with height 40, that means at most 728. An empty work area, as with no
    // window manager, keeps waiting and ends in false.
    for (int waited = 0; waited < 10000; waited += 100) {
        const QRect area = E2eApp::workArea();
        if (!area.isEmpty() && area.height() <= screen.height() - height)
            return true;
        E2eApp::settle(100);
    }
    return false;
}

void endHelper(QProcess& process)
{
    // Asks first with terminate; if the process has not ended within 5 s, it is killed and waited
    // for again.
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

Panel::~Panel()
{
    endHelper(m_process);
}

WindowManager::~WindowManager()
{
    endHelper(m_process);
}
