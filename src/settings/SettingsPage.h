#pragma once
// Page 4: the five settings of the config row.

#include <QWidget>

class MainWindow;
class QLineEdit;

class SettingsPage : public QWidget {
    Q_OBJECT
public:
    SettingsPage(MainWindow* window, QWidget* parent);

    void enter(); // Home page button 系统设置
    QLineEdit* backgroundPathEdit() const { return m_path; } // 编辑框_主背景

private:
    MainWindow* m_window;
    QLineEdit* m_path = nullptr;
};
