#include "settings/SettingsPage.h"

#include "base/AppState.h"
#include "base/Navigation.h"
#include "base/Screens.h"
#include "base/TextConventions.h"
#include "db/Database.h"
#include "pictures/PicturePath.h"
#include "seams/Dialogs.h"
#include "settings/TiledPicture.h"
#include "widgets/ClickLabel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QUrl>

namespace {
QCheckBox* checkBox(QWidget* parent, const char* name, const QString& caption, const QRect& place)
{
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(QString::fromUtf8(name));
    box->setGeometry(place);
    return box;
}

QString boolLiteral(const QCheckBox* box)
{
    return box->isChecked() ? QStringLiteral("true") : QStringLiteral("false");
}
} // namespace

SettingsPage::SettingsPage(Navigation& navigation, QWidget* parent) : QWidget(parent), m_navigation(&navigation)
{
    m_repeat = checkBox(this, "选择框_重复抽取", QStringLiteral("题目是否可以重复抽取"), QRect(64, 35, 208, 24));
    m_timing = checkBox(this, "选择框_做题计时", QStringLiteral("是否启用计时"), QRect(64, 81, 127, 24));
    m_windowed = checkBox(this, "选择框_窗口小化", QStringLiteral("允许题目窗口小化"), QRect(64, 128, 167, 24));
    m_background = checkBox(this, "选择框_活动主背景", QStringLiteral("是否启用活动主背景"), QRect(64, 190, 183, 24));

    auto* pathLabel = new QLabel(QStringLiteral("主背景路径："), this);
    pathLabel->setObjectName(QStringLiteral("透明标签10"));
    pathLabel->setGeometry(64, 242, 103, 28);

    m_path = new QLineEdit(this);
    m_path->setObjectName(QStringLiteral("编辑框_主背景"));
    m_path->setGeometry(159, 240, 280, 28);

    auto* choose = new QPushButton(QStringLiteral("···"), this);
    choose->setObjectName(QStringLiteral("超级按钮_选择活动主背景"));
    choose->setGeometry(439, 240, 33, 28);

    m_preview = new TiledPicture(this);
    m_preview->setObjectName(QStringLiteral("图片框_主背景预览"));
    m_preview->setGeometry(439, 3, 384, 216);
    // Picture boxes move the main window like its title bar does.
    m_preview->setProperty("dragsWindow", true);

    // Which screen the class sees: this machine's choice, kept with the
    // user's settings rather than in the bank. Beside the path, under the
    // preview, where the page had room.
    auto* screenLabel = new QLabel(QStringLiteral("显示屏幕："), this);
    screenLabel->setObjectName(QStringLiteral("透明标签_显示屏幕"));
    screenLabel->setGeometry(490, 242, 85, 28);
    m_screen = new QComboBox(this);
    m_screen->setObjectName(QStringLiteral("组合框_显示屏幕"));
    m_screen->setGeometry(575, 240, 248, 28);

    // The floating draw button, this machine's choice as the screen is: under
    // it, in line with 保存配置, where the page was empty.
    m_floating = checkBox(this, "选择框_悬浮按钮", QStringLiteral("显示悬浮按钮"), QRect(490, 300, 333, 24));
    m_floating->setToolTip(QStringLiteral("在所有窗口上方显示一个小圆按钮，放映幻灯片时单击它即可抽题。"));

    auto* saveButton = new QPushButton(QStringLiteral("保存配置"), this);
    saveButton->setObjectName(QStringLiteral("超级按钮_保存系统配置"));
    saveButton->setGeometry(64, 296, 100, 32);

    // Where the bank, its backups and the record are, so that a teacher can
    // check it is not on a drive restored at every start. Below 保存配置,
    // where the page was empty: no designed control moves.
    auto* folderLabel = new QLabel(QStringLiteral("数据文件夹："), this);
    folderLabel->setObjectName(QStringLiteral("透明标签_数据文件夹"));
    folderLabel->setGeometry(64, 360, 95, 28);
    m_dataFolder = new ClickLabel(this);
    m_dataFolder->setObjectName(QStringLiteral("超级链接框_数据文件夹"));
    m_dataFolder->setGeometry(159, 360, 664, 28);
    QFont linkFont = m_dataFolder->font();
    linkFont.setUnderline(true);
    m_dataFolder->setFont(linkFont);
    m_dataFolder->setStyleSheet(QStringLiteral("color: rgb(128,128,128); background: transparent;"));
    m_dataFolder->setCursor(Qt::PointingHandCursor);
    connect(m_dataFolder, &ClickLabel::leftReleased, this, &SettingsPage::openDataFolder);
    showDataFolder();

    // clicked, not toggled: filling the page on entry must not change the
    // enabled state that loadConfig set.
    connect(m_background, &QCheckBox::clicked, this, &SettingsPage::backgroundBoxClicked);
    connect(choose, &QPushButton::clicked, this, &SettingsPage::chooseBackground);
    connect(saveButton, &QPushButton::clicked, this, &SettingsPage::save);
}

void SettingsPage::enter()
{
    m_navigation->setCurrentPage(SettingsPageIndex);
    appState().returnPage = 0;
    appState().onHome = false;
    m_navigation->updateBackButton();

    const Config& config = appState().config;
    m_background->setChecked(config.useimage);
    m_windowed->setChecked(config.chuangkou);
    m_repeat->setChecked(config.chongfu);
    m_timing->setChecked(config.jishi);
    m_path->setText(config.imageaddr);
    showPreview(config.imageaddr);
    listScreens();
    m_floating->setChecked(screens::floatingButtonShown());
    showDataFolder();
}

void SettingsPage::showDataFolder()
{
    const QString folder = QDir::toNativeSeparators(QDir::cleanPath(appState().runDir));
    // A long path keeps its drive and its last folders; the tip has it whole.
    m_dataFolder->setText(m_dataFolder->fontMetrics().elidedText(folder, Qt::ElideMiddle, m_dataFolder->width()));
    m_dataFolder->setToolTip(folder + QStringLiteral("\n题库、备份和抽题记录都保存在这个文件夹中，单击打开。"));
}

void SettingsPage::openDataFolder()
{
    const QString folder = appState().runDir;
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(folder)))
        dialogs::message(QStringLiteral("无法打开数据文件夹，请在文件管理器中找到它：\n%1").arg(folder),
                         QStringLiteral("提醒"), dialogs::StyleWarning);
}

void SettingsPage::listScreens()
{
    // Read afresh each time: a projector may have been plugged in since.
    m_screen->clear();
    m_screen->addItem(QStringLiteral("自动"), QString());
    const QString chosen = screens::chosenScreen();
    bool listed = chosen.isEmpty();
    for (const screens::ScreenEntry& entry : screens::connectedScreens()) {
        m_screen->addItem(entry.label, entry.name);
        listed = listed || entry.name == chosen;
    }
    // A chosen screen unplugged for now stays chosen, so saving the other
    // settings does not forget it.
    if (!listed)
        m_screen->addItem(chosen + QStringLiteral("（未连接）"), chosen);
    m_screen->setCurrentIndex(qMax(0, m_screen->findData(chosen)));
}

void SettingsPage::backgroundBoxClicked(bool checked)
{
    m_path->setEnabled(checked);
    emit backgroundUseClicked(checked);
}

void SettingsPage::chooseBackground()
{
    const QString chosen = dialogs::openFileName(QString(), appState().runDir);
    if (chosen.isEmpty())
        return;
    const QString stored = picture::storedPath(chosen);
    m_path->setText(stored);
    showPreview(stored);
}

void SettingsPage::showPreview(const QString& storedPath)
{
    m_preview->loadPicture(picture::resolve(storedPath));
}

void SettingsPage::save()
{
    const QString u = boolLiteral(m_background);
    const QString k = boolLiteral(m_windowed);
    const QString j = boolLiteral(m_timing);
    const QString c = boolLiteral(m_repeat);
    // Taken also from a disabled box; blanks typed around the path are dropped.
    const QString p = text::trimBlanks(m_path->text());
    // The screen choice lives in the user's settings, not in the bank: its
    // failure is told apart from the bank's.
    QString screenProblem;
    const bool screenKept = screens::setChosenScreen(m_screen->currentData().toString(), &screenProblem) &&
                            screens::setFloatingButtonShown(m_floating->isChecked(), &screenProblem);
    db::openSession();
    db::DbConnection& connection = db::connection();
    // Done means the row was written (without a row of ID 1 nothing was).
    const bool done =
        connection.executeSql(QStringLiteral("update config set useimage=") + u + QStringLiteral(",imageaddr='") +
                              db::quoted(p) + QStringLiteral("',chongfu=") + c + QStringLiteral(",jishi=") + j +
                              QStringLiteral(",chuangkou=") + k + QStringLiteral(" where ID = 1")) &&
        connection.changes() == 1;
    QString report = QStringLiteral("修改配置执行情况：") + text::truthText(done);
    if (!screenKept)
        report += (done ? QStringLiteral("\n但显示屏幕和悬浮按钮的选择没能保存：")
                        : QStringLiteral("\n显示屏幕和悬浮按钮的选择也没能保存：")) +
                  screenProblem;
    dialogs::message(report, QStringLiteral("提醒"), dialogs::StyleInfo);
    db::closeAll();
    m_navigation->loadConfig();
    emit floatingButtonSaved(m_floating->isChecked());
}
