#pragma once
// Page 4: the five settings of the config row, and the screen the class
// sees. The page shows them when it is entered, holds the user's changes
// until they are saved, and saving writes the row, keeps the screen in the
// user's settings and reloads Config through the shell.

#include <QWidget>

class ClickLabel;
class Navigation;
class QCheckBox;
class QComboBox;
class QLineEdit;
class TiledPicture;

class SettingsPage : public QWidget {
    Q_OBJECT
public:
    SettingsPage(Navigation& navigation, QWidget* parent);

    void enter();                                            // Home page button 系统设置
    QLineEdit* backgroundPathEdit() const { return m_path; } // 编辑框_主背景

    void chooseBackground(); // "···"
    void save();             // 保存配置
    void openDataFolder();   // the data folder's link, in the file manager

signals:
    // 选择框_活动主背景 clicked: the Draw page's 主背景 follows it.
    void backgroundUseClicked(bool checked);
    // Saved with 选择框_悬浮按钮 checked or not: the floating button follows.
    void floatingButtonSaved(bool shown);

private:
    void backgroundBoxClicked(bool checked);
    void showPreview(const QString& storedPath);
    void listScreens();
    void showDataFolder();

    Navigation* m_navigation;
    QCheckBox* m_repeat = nullptr;     // 选择框_重复抽取
    QCheckBox* m_timing = nullptr;     // 选择框_做题计时
    QCheckBox* m_windowed = nullptr;   // 选择框_窗口小化
    QCheckBox* m_background = nullptr; // 选择框_活动主背景
    QLineEdit* m_path = nullptr;
    TiledPicture* m_preview = nullptr;
    QComboBox* m_screen = nullptr;      // 组合框_显示屏幕
    QCheckBox* m_floating = nullptr;    // 选择框_悬浮按钮
    ClickLabel* m_dataFolder = nullptr; // 超级链接框_数据文件夹
};
