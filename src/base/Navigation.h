#pragma once
// What a page may ask of the window that holds it: show a page, bring the
// back button up to date, and reload what the other pages show. The main
// window implements it; a page knows nothing else of the window around it,
// so either can change without the other.

enum PageIndex {
    HomePageIndex = 0,
    BankPageIndex = 1,
    DrawPageIndex = 2,
    EditPageIndex = 3,
    SettingsPageIndex = 4,
    ComponentsPageIndex = 5
};

class Navigation {
public:
    virtual int currentPage() const = 0;
    virtual void setCurrentPage(int index) = 0;
    virtual void updateBackButton() = 0;
    // The question list of the Bank page, the bank's in-memory index.
    virtual void reloadQuestionList() = 0;
    // The five subject lists of the Edit and Draw pages.
    virtual void reloadSubjectLists() = 0;
    // Config from the stored row, and the controls that follow it.
    virtual void loadConfig() = 0;

protected:
    ~Navigation() = default;
};
