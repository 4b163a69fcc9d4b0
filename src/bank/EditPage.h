#pragma once
// Page 3: subject management, the add and edit forms, and batch import.

#include <QWidget>

class MainWindow;

class EditPage : public QWidget {
    Q_OBJECT
public:
    EditPage(MainWindow* window, QWidget* parent);

    void enterAdd();    // Bank page button 添加题目
    void enterBatch();  // Bank page button 批量导入
    void startEdit();   // Bank page button 修改题目

private:
    MainWindow* m_window;
};
