#pragma once
// Page 2: subject choice, the drawing pool, the draw and its viewer.

#include <QWidget>

class MainWindow;
class QComboBox;
class QPushButton;

class DrawPage : public QWidget {
    Q_OBJECT
public:
    DrawPage(MainWindow* window, QWidget* parent);

    void enter(); // Home page button 抽题管理
    QComboBox* subjectCombo() const { return m_subject; }       // 组合框_科目
    QPushButton* backgroundButton() const { return m_background; } // 超级按钮_主背景

private:
    MainWindow* m_window;
    QComboBox* m_subject = nullptr;
    QPushButton* m_background = nullptr;
};
