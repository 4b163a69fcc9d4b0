#pragma once
// The application's one long-lived window: its own title bar and status bar,
// and between them a headerless stack of six pages. Each page is its own
// class in the folder of the subsystem that owns it; a page's entry handler
// makes itself current through setCurrentPage/updateBackButton here and then
// runs its own reloads. Pages reach each other through the getters below
// (the Draw page reloads the question list, the subject lists fill the Draw
// page's combo box, and so on). The database is reached through db/.

#include "app/WindowDrag.h"

#include <QWidget>

class QLabel;
class QPushButton;
class QStackedWidget;
class HomePage;
class BankPage;
class DrawPage;
class EditPage;
class SettingsPage;

enum PageIndex {
    HomePageIndex = 0,
    BankPageIndex = 1,
    DrawPageIndex = 2,
    EditPageIndex = 3,
    SettingsPageIndex = 4,
    ComponentsPageIndex = 5
};

class MainWindow : public QWidget {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // The "created" handler: paths are already set; writes the blank database
    // when missing, sets the date label, tries one connection, loads Config.
    void startUp();
    void loadConfig();

    int currentPage() const;
    void setCurrentPage(int index);
    void updateBackButton();
    void goBack();
    void goHome();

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

private:
    void buildFrame();
    void ensurePages();
    void applyBackgroundControls();
    bool startsDrag(QObject* widget) const;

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
    WindowDrag m_drag{this};
};
