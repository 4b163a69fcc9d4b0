#pragma once
// Page 1: the question list, the in-memory index of the bank, with its count
// line and action buttons. Other pages read the current row's cells here.

#include "bank/QuestionModel.h"

#include <QWidget>

#include <optional>

class Navigation;
class QLabel;
class QPushButton;
class QTableView;

class BankPage : public QWidget {
    Q_OBJECT
public:
    BankPage(Navigation& navigation, QWidget* parent);

    void enter(); // Home page button 题库管理
    void reloadQuestionList();
    int currentRow() const; // lowest selected row, or -1
    int rowCount() const;
    QString cellText(int row, int column) const; // empty outside the list
    // The cells of the current row, or nothing without one.
    std::optional<bank::QuestionModel::Row> currentQuestion() const;

    void deleteQuestion(); // button 删除题目

    QTableView* questionView() const { return m_view; }

signals:
    // The buttons that open one of the Edit page's forms.
    void addAsked();   // 添加题目
    void editAsked();  // 修改题目
    void batchAsked(); // 批量导入

private:
    void buildList();
    QPushButton* addButton(const char* name, const QString& caption, int x);

    Navigation* m_navigation;
    bank::QuestionModel* m_model = nullptr;
    QTableView* m_view = nullptr;
    QLabel* m_count = nullptr;
};
