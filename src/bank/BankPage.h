#pragma once
// Page 1: the question list, the in-memory index of the bank, with its count
// line and action buttons.

#include <QWidget>

class MainWindow;

class BankPage : public QWidget {
    Q_OBJECT
public:
    BankPage(MainWindow* window, QWidget* parent);

    void enter();              // Home page button 题库管理
    void reloadQuestionList();
    int currentRow() const;    // lowest selected row, or -1
    int rowCount() const;
    QString cellText(int row, int column) const; // empty outside the list

private:
    MainWindow* m_window;
};
