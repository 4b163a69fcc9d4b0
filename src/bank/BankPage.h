#pragma once
// Page 1: the question list, the in-memory index of the bank, with its count
// line and action buttons. Other pages read the current row's cells here.

#include <QWidget>

class MainWindow;
class QLabel;
class QPushButton;
class QTableView;

namespace bank {
class QuestionModel;
}

class BankPage : public QWidget {
    Q_OBJECT
public:
    BankPage(MainWindow* window, QWidget* parent);

    void enter(); // Home page button 题库管理
    void reloadQuestionList();
    int currentRow() const; // lowest selected row, or -1
    int rowCount() const;
    QString cellText(int row, int column) const; // empty outside the list

    void deleteQuestion(); // button 删除题目

    QTableView* questionView() const { return m_view; }

private:
    void buildList();
    QPushButton* addButton(const char* name, const QString& caption, int x);

    MainWindow* m_window;
    bank::QuestionModel* m_model = nullptr;
    QTableView* m_view = nullptr;
    QLabel* m_count = nullptr;
};
