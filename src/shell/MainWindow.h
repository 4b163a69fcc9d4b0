#pragma once
// The application's one long-lived window: its own title bar and status bar,
// and between them a headerless stack of six pages. Each page is its own
// class in the folder of the subsystem that owns it and sees this window only
// as its Navigation: a page's entry handler makes itself current and runs its
// reloads through it. What one page asks of another (the Bank page's buttons
// open the Edit page's forms, the background box enables the Draw page's
// button) is wired here from the pages' signals. The database is reached
// through db/.

#include "base/Navigation.h"
#include "widgets/WindowDrag.h"

#include <QWidget>

class QLabel;
class QPushButton;
class QScreen;
class QStackedWidget;
class QTimer;
class HomePage;
class BankPage;
class DrawPage;
class EditPage;
class SettingsPage;
class FloatingDraw;

class MainWindow : public QWidget, public Navigation {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // The "created" handler: paths are already set; writes the blank database
    // when missing, sets the date label, tries one connection, loads Config.
    void startUp();
    void loadConfig() override;

    int currentPage() const override;
    void setCurrentPage(int index) override;
    void updateBackButton() override;
    void reloadQuestionList() override;
    void reloadSubjectLists() override;
    void goBack();
    void goHome();
    // The close mark (×), and the end asked for from outside: the record is
    // written, then every event loop ends and the program with them.
    void closeProgram();
    // A second start of the program asks for this one: restored if minimized,
    // raised, with an open question or preview kept on top of it.
    void bringToFront();
    // tarvin --draw [SUBJECT], here or handed over by a later start: to the
    // front and on to the Draw page's draw, unless a box, the viewer, a
    // draw or package work is under way, which keep the window as it is.
    void drawFromOutside(const QString& subject);
    // tarvin --float or tarvin://float, here or handed over: the floating
    // draw button is shown (the main window is left as it is).
    void showFloatingButton();
    // A 题库包 opened from outside (a double-click, or handed over by a later
    // start): to the front, and imported once the teacher agrees. Asked only
    // when no box, viewer, draw or other package work is under way; until
    // then it waits, and several are asked about one after the other.
    void openBankPackage(const QString& path);
    FloatingDraw* floatingDraw() const { return m_floating; }

    // The window is designed at 1024x720. On a screen whose free area (less
    // the task bar, at the screen's scaling) is smaller, it is drawn smaller
    // as one piece and kept inside that area; fitted again when it moves to
    // another screen or the screen's area or scaling changes.
    void fitTo(const QRect& available);
    double scale() const { return m_scale; }

    // Only the Home page is built before the first frame; the other pages are
    // built on first use or right after the first frame, whichever is first.
    HomePage* homePage() const { return m_home; }
    BankPage* bankPage() { return ensurePages(), m_bank; }
    DrawPage* drawPage() { return ensurePages(), m_draw; }
    EditPage* editPage() { return ensurePages(), m_edit; }
    SettingsPage* settingsPage() { return ensurePages(), m_settings; }
    QPushButton* backButton() const { return m_back; }
    QLabel* dateLabel() const { return m_dateLabel; }

    static QString dateLabelText();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildFrame();
    void ensurePages();
    void applyBackgroundControls();
    bool startsDrag(QObject* widget) const;
    void watchScreen(QScreen* screen);
    void fitToScreenSoon();
    void askWaitingPackages();

    QStackedWidget* m_pages = nullptr;
    HomePage* m_home = nullptr;
    BankPage* m_bank = nullptr;
    DrawPage* m_draw = nullptr;
    EditPage* m_edit = nullptr;
    SettingsPage* m_settings = nullptr;
    QPushButton* m_back = nullptr;
    QLabel* m_dateLabel = nullptr;
    bool m_pagesBuilt = false;
    bool m_configLoaded = false; // loadConfig reached the background controls
    bool m_everShown = false;    // a start with only the floating button keeps it hidden
    FloatingDraw* m_floating = nullptr;
    WindowDrag m_drag{this};
    double m_scale = 1.0;
    bool m_fitPending = false;
    QList<QMetaObject::Connection> m_screenWatch;
    QStringList m_waitingPackages;    // opened from outside, not yet asked about
    QString m_packageAsked;           // asked about or being imported; empty when none
    QTimer* m_packageCheck = nullptr; // runs while a package waits for a calm moment
};
