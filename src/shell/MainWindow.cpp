#include "shell/MainWindow.h"

#include "bank/AccessImport.h"
#include "bank/BankMaintenance.h"
#include "bank/BankPage.h"
#include "bank/EditPage.h"
#include "bank/PackageTransfer.h"
#include "base/AppIcon.h"
#include "base/AppState.h"
#include "base/Faces.h"
#include "base/Screens.h"
#include "base/TextConventions.h"
#include "db/Database.h"
#include "db/SystemFiles.h"
#include "draw/DrawPage.h"
#include "seams/Dialogs.h"
#include "settings/SettingsPage.h"
#include "shell/FloatingDraw.h"
#include "shell/HomePage.h"
#include "shell/MarkLabel.h"
#include "subjects/SubjectLists.h"
#include "widgets/ClickLabel.h"
#include "widgets/DesignScale.h"
#include "widgets/WindowDrag.h"
#include "widgets/WorkProgress.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QIcon>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include <cmath>

namespace {
const char* const kDragProperty = "dragsWindow";
const QSize kDesignSize(1024, 720);
const QColor kTitleBlue(95, 159, 211);

// The frame's colours come from palettes rather than style sheets: a style
// sheet on the frame would restyle every widget of every page inside it, and
// polishing them that way is a good part of the first frame's cost.
void setTextColour(QWidget* widget, const QColor& colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    widget->setPalette(palette);
}

void setFill(QWidget* widget, const QColor& colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

template <class Label = ClickLabel>
Label* whiteText(QWidget* parent, const char* name, const QString& text, const QRect& place, const QFont& font)
{
    auto* label = new Label(text, parent);
    label->setObjectName(QString::fromUtf8(name));
    label->setGeometry(place);
    label->setFont(font);
    setTextColour(label, Qt::white);
    return label;
}

// The held state ends when control is back in the event loop that ran the
// action: one action, one message, and the next click may wait for the lock
// again. Checked again while a box of that action is still open.
void clearHeldWhenBackAt(int loopLevel)
{
    QTimer::singleShot(50, qApp, [loopLevel] {
        if (QThread::currentThread()->loopLevel() > loopLevel)
            clearHeldWhenBackAt(loopLevel);
        else
            db::clearHeld();
    });
}

void reportDatabaseHeld()
{
    // Before the application's loop runs (start-up), its level is the one to
    // wait for.
    const int loopLevel = qMax(1, QThread::currentThread()->loopLevel());
    dialogs::message(QStringLiteral("数据库被其他程序占用，请稍后再试！"), QStringLiteral("提醒"),
                     dialogs::StyleWarning);
    clearHeldWhenBackAt(loopLevel);
}

// White, inside a one-pixel border in the title bar's blue.
class OutlineFrame : public QFrame {
public:
    explicit OutlineFrame(QWidget* parent) : QFrame(parent) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        painter.setPen(kTitleBlue);
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
};
} // namespace

MainWindow::MainWindow(QWidget* parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("MainWindow"));
    setWindowTitle(QStringLiteral("vurozo"));
    setWindowIcon(appIcon());
    setFixedSize(kDesignSize);
    buildFrame();
    qApp->installEventFilter(this);
    db::setHeldHandler(&reportDatabaseHeld);
    screens::setMainWindow(this);
    m_floating = new FloatingDraw([this] { return drawPage(); }, this);
    connect(m_floating, &FloatingDraw::mainWindowWanted, this, &MainWindow::bringToFront);
    // The program never runs out of sight: without the button, the window.
    connect(m_floating, &FloatingDraw::hidden, this, [this] {
        // Hidden from its menu is the check box of 系统设置 cleared.
        screens::setFloatingButtonShown(false);
        if (!isVisible() || isMinimized())
            bringToFront();
    });
}

MainWindow::~MainWindow()
{
    qApp->removeEventFilter(this);
    db::setHeldHandler(nullptr);
}

void MainWindow::buildFrame()
{
    auto* frame = new OutlineFrame(this);
    frame->setObjectName(QStringLiteral("外形框1"));
    frame->setGeometry(0, 0, 1024, 720);
    frame->setProperty(kDragProperty, true);

    auto* titleBar = new QLabel(frame);
    titleBar->setObjectName(QStringLiteral("图片框_标题栏"));
    titleBar->setGeometry(0, 0, 1024, 36);
    setFill(titleBar, kTitleBlue);
    titleBar->setProperty(kDragProperty, true);

    auto* icon = new QLabel(titleBar);
    icon->setObjectName(QStringLiteral("图片框1"));
    icon->setGeometry(9, 6, 24, 24);
    icon->setScaledContents(true);
    // Enough pixels for the screen the window opens on.
    icon->setPixmap(appIconPixmap(int(std::ceil(24 * devicePixelRatioF()))));
    icon->setProperty(kDragProperty, true);

    const QFont yahei = faces::font(QStringLiteral("微软雅黑"), 13);
    const QFont song = faces::font(QStringLiteral("新宋体"), 14);
    ClickLabel* title =
        whiteText(titleBar, "透明标签_标题", QStringLiteral("Tarvin抽题系统"), QRect(40, 8, 104, 20), yahei);
    m_dateLabel = whiteText(titleBar, "透明标签_服务器日期", QString(), QRect(778, 10, 140, 16),
                            faces::font(QStringLiteral("微软雅黑"), 12));
    // The two marks are drawn, not set in the stand-in face (see MarkLabel).
    MarkLabel* minimize =
        whiteText<MarkLabel>(titleBar, "超级链接框_最小化", QStringLiteral("一"), QRect(960, 10, 24, 16), song);
    MarkLabel* close =
        whiteText<MarkLabel>(titleBar, "超级链接框_关闭", QStringLiteral("×"), QRect(990, 10, 24, 16), song);
    minimize->setCursor(Qt::PointingHandCursor);
    close->setCursor(Qt::PointingHandCursor);
    connect(title, &ClickLabel::leftReleased, this, &MainWindow::goHome);
    connect(minimize, &ClickLabel::leftReleased, this, &QWidget::showMinimized);
    connect(close, &ClickLabel::leftReleased, this, &MainWindow::closeProgram);

    m_pages = new QStackedWidget(frame);
    m_pages->setObjectName(QStringLiteral("选择夹_主控件"));
    m_pages->setGeometry(1, 37, 1020, 643);
    // The empty page area does not drag the window.
    m_pages->setAttribute(Qt::WA_NoMousePropagation);
    m_home = new HomePage(m_pages);
    m_home->setObjectName(QStringLiteral("系统主页"));
    m_pages->addWidget(m_home);
    // Placeholders keep the page indexes until the real pages are built.
    for (int i = BankPageIndex; i <= ComponentsPageIndex; ++i)
        m_pages->addWidget(new QWidget(m_pages));
    m_pages->setCurrentIndex(HomePageIndex);

    auto* statusBar = new QLabel(frame);
    statusBar->setObjectName(QStringLiteral("图片框_状态栏"));
    statusBar->setGeometry(1, 684, 1021, 35);
    setFill(statusBar, QColor(239, 245, 250));
    statusBar->setProperty(kDragProperty, true);
    auto* guide = new ClickLabel(QStringLiteral("使用说明：guide.html"), statusBar);
    guide->setObjectName(QStringLiteral("超级链接框_联系作者"));
    guide->setGeometry(8, 10, 188, 16);
    setTextColour(guide, QColor(128, 128, 128));
    QFont underlined = guide->font();
    underlined.setUnderline(true);
    guide->setFont(underlined);
    guide->setCursor(Qt::PointingHandCursor);
    connect(guide, &ClickLabel::leftReleased, this, [] {
        // Handed on only as a regular file: a browser would wait on a pipe.
        const QString file = appState().resourceDir + QStringLiteral("guide.html");
        QFile probe;
        sysfiles::Cause cause = sysfiles::Cause::None;
        if (sysfiles::openRegularFile(file, probe, sysfiles::Mode::Read, &cause) != sysfiles::Opened::File)
            dialogs::message(QStringLiteral("无法打开使用说明：%1\n（%2）")
                                 .arg(QDir::toNativeSeparators(file), sysfiles::causeText(cause)),
                             QStringLiteral("提醒"), dialogs::StyleWarning);
        else
            QDesktopServices::openUrl(QUrl::fromLocalFile(file));
    });
    auto* status = new ClickLabel(QStringLiteral("课堂随机抽题"), statusBar);
    status->setObjectName(QStringLiteral("透明标签8"));
    status->setGeometry(913, 10, 103, 16);
    setTextColour(status, QColor(128, 128, 128));

    m_back = new QPushButton(QStringLiteral("←返回"), this);
    m_back->setObjectName(QStringLiteral("超级按钮_返回"));
    m_back->setGeometry(917, 40, 100, 40);
    m_back->hide();
    m_back->raise();
    connect(m_back, &QPushButton::clicked, this, &MainWindow::goBack);

    connect(m_home->bankButton(), &QPushButton::clicked, this, [this] { bankPage()->enter(); });
    connect(m_home->drawButton(), &QPushButton::clicked, this, [this] { drawPage()->enter(); });
    connect(m_home->settingsButton(), &QPushButton::clicked, this, [this] { settingsPage()->enter(); });
    // Declined or done, the button that starts a wipe keeps no focus that a
    // stray key could press it again with.
    connect(m_home->resetBankButton(), &QPushButton::clicked, this, [this] {
        bank::resetBank();
        m_home->clearButtonFocus();
    });
    connect(m_home->initSystemButton(), &QPushButton::clicked, this, [this] {
        bank::initializeSystem();
        m_home->clearButtonFocus();
    });
}

void MainWindow::ensurePages()
{
    if (m_pagesBuilt)
        return;
    // Set before any constructor runs, so a page that asks for another one
    // while being built gets what exists instead of recursing.
    m_pagesBuilt = true;
    Navigation& navigation = *this;
    m_bank = new BankPage(navigation, m_pages);
    m_draw = new DrawPage(navigation, m_pages);
    m_edit = new EditPage(navigation, m_pages);
    m_settings = new SettingsPage(navigation, m_pages);
    connect(m_bank, &BankPage::addAsked, m_edit, &EditPage::enterAdd);
    connect(m_bank, &BankPage::editAsked, m_edit, [this] { m_edit->startEdit(m_bank->currentQuestion()); });
    connect(m_bank, &BankPage::batchAsked, m_edit, &EditPage::enterBatch);
    connect(m_settings, &SettingsPage::backgroundUseClicked, m_draw->backgroundButton(), &QWidget::setEnabled);
    connect(m_settings, &SettingsPage::floatingButtonSaved, m_floating, [this](bool shown) {
        if (shown)
            m_floating->show();
        else
            m_floating->hide();
    });
    auto* components = new QWidget(m_pages); // holds no visible controls; never shown
    const QList<QWidget*> pages{m_bank, m_draw, m_edit, m_settings, components};
    const QStringList captions{QStringLiteral("题库管理"), QStringLiteral("抽题管理"), QStringLiteral("题目添加"),
                               QStringLiteral("系统设置"), QStringLiteral("组件管理")};
    const int current = m_pages->currentIndex();
    for (int i = 0; i < pages.size(); ++i) {
        if (pages[i]->objectName().isEmpty())
            pages[i]->setObjectName(captions[i]);
        QWidget* placeholder = m_pages->widget(BankPageIndex + i);
        m_pages->removeWidget(placeholder);
        delete placeholder;
        m_pages->insertWidget(BankPageIndex + i, pages[i]);
    }
    m_pages->setCurrentIndex(current);
    // Built after the window was fitted to a small screen: drawn as small.
    if (m_scale != 1.0)
        for (QWidget* page : pages)
            designscale::apply(page, m_scale);
    applyBackgroundControls();
}

void MainWindow::startUp()
{
    AppState& state = appState();
    db::setSessionPath(state.dbPath);
    // A blank database whose write was cut short leaves its temporary file.
    db::removeTemplateLeftovers(state.dbPath);
    bank::removeConversionLeftovers(state.dbPath);
    if (!QFileInfo::exists(state.dbPath))
        db::writeDatabaseTemplate(state.dbPath);
    m_dateLabel->setText(dateLabelText());
    // A bank brought in the Access format is converted only when the user
    // says so; declined, the file stays as it is and cannot be opened.
    QString converted;
    if (accessdb::looksLikeAccess(state.dbPath) && dialogs::message(bank::conversionQuestion(), QStringLiteral("提醒"),
                                                                    dialogs::StyleYesNo) == dialogs::AnswerYes) {
        const bank::AccessOutcome outcome = bank::convertAccessBank(state.dbPath);
        if (outcome.written)
            converted = bank::conversionReport(outcome);
        else
            dialogs::message(bank::conversionReport(outcome), QStringLiteral("提醒"), dialogs::StyleWarning);
    }
    if (db::connection().connectAccess(state.dbPath, QString())) {
        db::closeAll();
        loadConfig();
        if (!converted.isEmpty())
            dialogs::message(converted, QStringLiteral("提醒"), dialogs::StyleInfo);
    } else if (!db::isHeld()) { // a held file has had its own message
        QString text = QStringLiteral("数据库连接失败！");
        if (!state.dataFolderProblem.isEmpty())
            text += QLatin1Char('\n') + state.dataFolderProblem;
        dialogs::message(text, QStringLiteral("提醒"), dialogs::StyleWarning);
    }
}

void MainWindow::loadConfig()
{
    db::openSession();
    db::DbRecordset& rs = db::recordset();
    rs.open(QStringLiteral("config"), db::DbRecordset::Table);
    if (rs.recordCount() == 0) {
        dialogs::message(QStringLiteral("系统数据库被破坏，请点击系统初始化恢复初始状态！"), QStringLiteral("警告"),
                         dialogs::StyleWarning);
        return;
    }
    Config& config = appState().config;
    rs.readBool(QStringLiteral("jishi"), config.jishi);
    rs.readBool(QStringLiteral("useimage"), config.useimage);
    rs.readText(QStringLiteral("imageaddr"), config.imageaddr);
    rs.readBool(QStringLiteral("chuangkou"), config.chuangkou);
    rs.readBool(QStringLiteral("chongfu"), config.chongfu);
    db::closeAll();
    m_configLoaded = true;
    applyBackgroundControls();
}

void MainWindow::applyBackgroundControls()
{
    // Pages built after the last load get the state that load would have set.
    if (!m_configLoaded || !m_draw)
        return;
    const bool use = appState().config.useimage;
    QPushButton* background = m_draw->backgroundButton();
    background->setVisible(use);
    background->setEnabled(use);
    m_settings->backgroundPathEdit()->setEnabled(use);
}

QString MainWindow::dateLabelText()
{
    static const QStringList names{QStringLiteral("星期日"), QStringLiteral("星期一"), QStringLiteral("星期二"),
                                   QStringLiteral("星期三"), QStringLiteral("星期四"), QStringLiteral("星期五"),
                                   QStringLiteral("星期六")};
    const QDateTime today = text::dateOnly(text::currentDateTime());
    return text::dateTimeText(today) + QLatin1Char(' ') + names.at(text::dayOfWeek(today) - 1);
}

int MainWindow::currentPage() const
{
    return m_pages->currentIndex();
}

void MainWindow::setCurrentPage(int index)
{
    m_pages->setCurrentIndex(index);
}

void MainWindow::updateBackButton()
{
    m_back->setVisible(!appState().onHome);
    if (currentPage() == HomePageIndex)
        m_back->hide();
    if (currentPage() == BankPageIndex)
        appState().returnPage = 0;
    m_back->raise();
}

void MainWindow::reloadQuestionList()
{
    bankPage()->reloadQuestionList();
}

void MainWindow::reloadSubjectLists()
{
    ensurePages();
    subjects::reloadSubjectLists({m_edit->subjectList(), m_edit->editSubjectCombo(), m_edit->batchSubjectCombo(),
                                  m_draw->subjectCombo(), m_edit->addSubjectCombo()},
                                 currentPage());
}

void MainWindow::bringToFront()
{
    // First shown here after a start with only the floating button.
    if (!m_everShown)
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            move(screens::centredIn(size(), screen->availableGeometry()));
    const auto restore = [](QWidget* w) {
        if (w->isMinimized())
            w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
        w->show();
        w->raise();
        w->activateWindow();
    };
    restore(this);
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != this)
        restore(modal);
}

void MainWindow::drawFromOutside(const QString& subject)
{
    if (!QApplication::activeModalWidget() && !drawPage()->isDrawing() && !workprogress::isRunning()) {
        // Nothing to draw: told in a notice that goes by itself, the slide
        // show keeping the clicker, instead of a window stuck in front.
        const DrawPage::OutsideSubject found = drawPage()->outsideSubject(subject);
        if ((found.known || found.name.isEmpty()) && found.left == 0) {
            m_floating->tellNothingLeft(found);
            return;
        }
    }
    bringToFront();
    if (QApplication::activeModalWidget() || drawPage()->isDrawing() || workprogress::isRunning())
        return;
    // A list left open would take the clicker's keys.
    if (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
    drawPage()->drawFromOutside(subject);
}

void MainWindow::showFloatingButton()
{
    m_floating->show();
}

void MainWindow::openBankPackage(const QString& path)
{
    bringToFront();
    // A second double-click on a package already waiting, asked about or
    // being imported asks nothing more.
    if (path != m_packageAsked && !m_waitingPackages.contains(path))
        m_waitingPackages.append(path);
    askWaitingPackages();
}

// Never over the question the class sees, a draw, another box or work under
// way: the packages wait for a calm moment, checked now and then while any
// waits, and are asked about one after the other.
void MainWindow::askWaitingPackages()
{
    if (!m_packageAsked.isEmpty())
        return; // the loop below takes it in its turn
    if (m_waitingPackages.isEmpty()) {
        if (m_packageCheck)
            m_packageCheck->stop();
        return;
    }
    if (QApplication::activeModalWidget() || drawPage()->isDrawing() || workprogress::isRunning()) {
        if (!m_packageCheck) {
            m_packageCheck = new QTimer(this);
            m_packageCheck->setInterval(250);
            connect(m_packageCheck, &QTimer::timeout, this, &MainWindow::askWaitingPackages);
        }
        m_packageCheck->start();
        return;
    }
    if (m_packageCheck)
        m_packageCheck->stop();
    while (!m_waitingPackages.isEmpty()) {
        m_packageAsked = m_waitingPackages.takeFirst();
        if (dialogs::message(bank::importQuestion(m_packageAsked), QStringLiteral("提醒"), dialogs::StyleYesNo) ==
            dialogs::AnswerYes)
            bank::importPackageShown(m_packageAsked, *this);
    }
    m_packageAsked.clear();
}

void MainWindow::goBack()
{
    setCurrentPage(appState().returnPage);
    updateBackButton();
    db::closeAll();
}

void MainWindow::closeProgram()
{
    if (m_draw)
        m_draw->finishRecord();
    QCoreApplication::exit(0);
}

void MainWindow::goHome()
{
    setCurrentPage(HomePageIndex);
    appState().onHome = true;
    updateBackButton();
}

bool MainWindow::startsDrag(QObject* watched) const
{
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != this)
        return false;
    return widget == this || widget->property(kDragProperty).toBool();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Paint:
        if (watched == this && !m_pagesBuilt)
            QTimer::singleShot(0, this, &MainWindow::ensurePages);
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
        if (startsDrag(watched) && m_drag.handle(event))
            return true;
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void MainWindow::showEvent(QShowEvent* event)
{
    // Fitted before it is mapped, so the class never sees it cut by the
    // task bar; then fitted again whenever its screen changes.
    if (!m_everShown && windowHandle()) {
        connect(windowHandle(), &QWindow::screenChanged, this, &MainWindow::watchScreen);
        watchScreen(windowHandle()->screen());
    }
    if (const QScreen* at = screen()) {
        const double before = m_scale;
        fitTo(at->availableGeometry());
        // Placed centred for its designed size: centred again for its own.
        if (!m_everShown && m_scale != before)
            move(screens::centredIn(size(), at->availableGeometry()));
    }
    m_everShown = true;
    QWidget::showEvent(event);
}

void MainWindow::watchScreen(QScreen* screen)
{
    for (const QMetaObject::Connection& c : m_screenWatch)
        disconnect(c);
    m_screenWatch.clear();
    if (!screen)
        return;
    // Changed scaling shows as a changed logical area or resolution.
    m_screenWatch << connect(screen, &QScreen::availableGeometryChanged, this, &MainWindow::fitToScreenSoon)
                  << connect(screen, &QScreen::geometryChanged, this, &MainWindow::fitToScreenSoon)
                  << connect(screen, &QScreen::logicalDotsPerInchChanged, this, &MainWindow::fitToScreenSoon);
    fitToScreenSoon();
}

// Screens report a change in several signals at once: fitted once for them.
void MainWindow::fitToScreenSoon()
{
    if (m_fitPending)
        return;
    m_fitPending = true;
    QTimer::singleShot(0, this, [this] {
        m_fitPending = false;
        if (isVisible())
            if (const QScreen* at = screen())
                fitTo(at->availableGeometry());
    });
}

void MainWindow::fitTo(const QRect& available)
{
    const double factor = designscale::fitFactor(kDesignSize, available.size());
    if (factor == m_scale)
        return; // where the teacher put it, it stays
    m_scale = factor;
    designscale::apply(this, factor);
    setFixedSize(designscale::scaled(kDesignSize, factor));
    if (!isVisible() || available.isEmpty())
        return;
    // Kept inside the free area, its title bar first, as near as it was.
    QRect place = geometry();
    place.moveLeft(qBound(available.left(), place.left(), qMax(available.left(), available.right() - width() + 1)));
    place.moveTop(qBound(available.top(), place.top(), qMax(available.top(), available.bottom() - height() + 1)));
    if (place.topLeft() != pos())
        move(place.topLeft());
}

void MainWindow::keyPressEvent(QKeyEvent* event)
{
    // Esc does nothing on the main window.
    event->ignore();
}
