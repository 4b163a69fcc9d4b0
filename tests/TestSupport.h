#pragma once
// Fixture for GUI and database tests: a fresh temporary run directory with a
// fresh tiku.mdb, scripted message boxes and file dialogs, and direct access
// to the database file for setting up rows and checking what was stored.

#include <QColor>
#include <QList>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>

#include <memory>

class MainWindow;
struct sqlite3;

class TestRun {
public:
    // writeDatabase: put a blank tiku.mdb into the run directory.
    explicit TestRun(bool writeDatabase = true);
    ~TestRun();

    QString runDir() const; // with a trailing separator
    QString dbPath() const;

    // A main window as the program builds it; startUp() runs the created handler.
    std::unique_ptr<MainWindow> makeWindow(bool startUp = true);

    // Direct access to the database file, beside the program's own connection.
    bool exec(const QString& sql);
    QList<QStringList> rows(const QString& sql); // every cell as text, NULL as "<NULL>"
    QString value(const QString& sql);           // first cell of the first row

    // Writes a picture of the given size under the run directory (or at an
    // absolute path) and returns its full path.
    QString makePicture(const QString& path, const QSize& size = QSize(64, 48), const QColor& colour = Qt::blue,
                        const char* format = "JPG");

private:
    QTemporaryDir m_dir;
};

// Another program holding the database: a connection of its own inside a
// transaction begun as "IMMEDIATE" (writers wait) or "EXCLUSIVE" (readers
// too), until released.
class DatabaseHolder {
public:
    DatabaseHolder(const QString& path, const char* mode);
    ~DatabaseHolder();
    DatabaseHolder(const DatabaseHolder&) = delete;
    DatabaseHolder& operator=(const DatabaseHolder&) = delete;
    bool isHolding() const { return m_holding; }
    void release();

private:
    sqlite3* m_db = nullptr;
    bool m_holding = false;
};

// A left press at a point of the widget, a move by delta with the button
// held, and the release where the press was: a drag as the window system
// delivers it without a window manager.
void leftDrag(QWidget* target, const QPoint& at, const QPoint& delta);

template <class T> T* child(QWidget* root, const char* objectName)
{
    return root->findChild<T*>(QString::fromUtf8(objectName));
}
