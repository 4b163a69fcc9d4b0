// The design's texts in the faces this machine shows for 微软雅黑 and 新宋体:
// each fits the box the design gives it, on the lines the design gives it,
// and the title bar's two marks can be seen.
#include "TestSupport.h"

#include "bank/BatchForm.h"
#include "bank/PreviewWindow.h"
#include "base/AppState.h"
#include "base/Faces.h"
#include "draw/DrawPool.h"
#include "draw/ViewerWindow.h"
#include "seams/Clock.h"
#include "seams/Dialogs.h"
#include "shell/MainWindow.h"
#include "startup/Startup.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QtTest>

namespace {
// The longest subject name the bank takes: 10 bytes, five Chinese characters.
const QString kLongestSubject = QStringLiteral("道德与法治");

// Where the text of a control is drawn: the box less the control's own
// frame, margins, check indicator or drop-down arrow.
QRect textRoom(QWidget* w)
{
    QStyle* style = w->style();
    if (auto* combo = qobject_cast<QComboBox*>(w)) {
        QStyleOptionComboBox option;
        option.initFrom(combo);
        option.editable = combo->isEditable();
        option.frame = combo->hasFrame();
        // The current text is drawn one pixel inside the edit field.
        return style->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo)
            .adjusted(1, 0, -1, 0);
    }
    if (auto* box = qobject_cast<QCheckBox*>(w)) {
        QStyleOptionButton option;
        option.initFrom(box);
        option.text = box->text();
        return style->subElementRect(QStyle::SE_CheckBoxContents, &option, box);
    }
    if (auto* button = qobject_cast<QPushButton*>(w)) {
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        if (button->autoDefault())
            option.features |= QStyleOptionButton::AutoDefaultButton;
        return style->subElementRect(QStyle::SE_PushButtonContents, &option, button);
    }
    auto* label = qobject_cast<QLabel*>(w);
    const int margin = label ? label->margin() : 0;
    return w->contentsRect().adjusted(margin, margin, -margin, -margin);
}

QString textOf(QWidget* w)
{
    if (auto* combo = qobject_cast<QComboBox*>(w))
        return combo->currentText();
    if (auto* button = qobject_cast<QAbstractButton*>(w))
        return button->text();
    if (auto* label = qobject_cast<QLabel*>(w))
        return label->text();
    return {};
}

QString rowName(QWidget* w)
{
    if (!w->objectName().isEmpty())
        return w->objectName();
    // The plain captions in front of edit boxes carry no design name.
    return w->parentWidget()->objectName() + QLatin1Char('/') + textOf(w);
}

// One row per control of the window that shows a text.
void addTextRows(QWidget* window)
{
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!qobject_cast<QLabel*>(w) && !qobject_cast<QAbstractButton*>(w) && !qobject_cast<QComboBox*>(w))
            continue;
        const QString text = textOf(w);
        if (text.isEmpty())
            continue;
        QTest::newRow(qUtf8Printable(window->objectName() + QLatin1Char('/') + rowName(w)))
            << w->font() << text.split(QLatin1Char('\n')) << textRoom(w).size();
    }
}

// The white of a mark drawn on the title bar's blue, counted where it covers
// at least about half a pixel: the box around it and how much there is.
QRect inkedBox(const QImage& image, int* inked)
{
    QRect box;
    *inked = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (qMin(qRed(pixel), qMin(qGreen(pixel), qBlue(pixel))) >= 175) {
                ++*inked;
                box |= QRect(x, y, 1, 1);
            }
        }
    }
    return box;
}
} // namespace

class TestFaces : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void textsFitTheirBoxes_data();
    void textsFitTheirBoxes();
    void titleBarMarksAreVisible_data();
    void titleBarMarksAreVisible();
    void messageBoxBreaksOnlyWhereItsTextDoes_data();
    void messageBoxBreaksOnlyWhereItsTextDoes();
};

void TestFaces::initTestCase()
{
    // The fonts the program sets up before its first window.
    prepareApplication(*qApp);
}

void TestFaces::textsFitTheirBoxes_data()
{
    QTest::addColumn<QFont>("font");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QSize>("room");

    // The date label's longest day: two-digit month and day, a three-character weekday.
    ManualClock clock;
    clock.setNow(QDateTime(QDate(2024, 12, 25), QTime(9, 0)));
    Clock::install(&clock);
    TestRun run;
    auto window = run.makeWindow(); // with every page built

    // The texts the program sets later, at their widest.
    for (QComboBox* combo : window->findChildren<QComboBox*>())
        combo->addItem(kLongestSubject);
    child<QLabel>(window.get(), "透明标签_题数")->setText(QStringLiteral("共计 10000 题，可用 10000题！"));
    child<QLabel>(window.get(), "标签_可用题数")->setText(pool::countLine(10000, 10000));
    auto* number = child<QLabel>(window.get(), "透明标签_题号");
    number->setText(QStringLiteral("99号题"));
    QFont pulsed = number->font();
    pulsed.setPointSize(86);
    number->setFont(pulsed);
    addTextRows(window.get());
    {
        auto* countLine = child<QLabel>(window.get(), "标签_可用题数");
        countLine->setText(pool::noQuestionsLine());
        QTest::newRow("MainWindow/标签_可用题数 (none)")
            << countLine->font() << QStringList{countLine->text()} << textRoom(countLine).size();
    }

    appState().config.jishi = true;
    appState().config.chuangkou = true;
    ViewerWindow viewer{QString()};
    addTextRows(&viewer);
    bank::PreviewWindow preview(1, 0, [](int) { return QString(); });
    preview.setObjectName(QStringLiteral("PreviewWindow"));
    addTextRows(&preview);
}

void TestFaces::textsFitTheirBoxes()
{
    QFETCH(QFont, font);
    QFETCH(QStringList, lines);
    QFETCH(QSize, room);
    const QFontMetrics metrics(font);
    int widest = 0;
    for (const QString& line : lines)
        widest = qMax(widest, metrics.horizontalAdvance(line));
    const int height = metrics.height() + int(lines.size() - 1) * metrics.lineSpacing();
    QVERIFY2(widest <= room.width(), qPrintable(QStringLiteral("%1 px wide in %2").arg(widest).arg(room.width())));
    // One line may overhang its box a little above and below, as the design's
    // large faces do; lines of their own must fit one under the other.
    if (lines.size() > 1)
        QVERIFY2(height <= room.height(),
                 qPrintable(QStringLiteral("%1 px high in %2").arg(height).arg(room.height())));
}

void TestFaces::titleBarMarksAreVisible_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QRect>("place");
    QTest::addColumn<QSize>("least"); // of the inked box

    QTest::newRow("minimize") << QStringLiteral("超级链接框_最小化") << QStringLiteral("一") << QRect(960, 10, 24, 16)
                              << QSize(8, 2);
    QTest::newRow("close") << QStringLiteral("超级链接框_关闭") << QStringLiteral("×") << QRect(990, 10, 24, 16)
                           << QSize(7, 7);
}

void TestFaces::titleBarMarksAreVisible()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(QRect, place);
    QFETCH(QSize, least);
    TestRun run;
    auto window = run.makeWindow();
    auto* mark = window->findChild<QLabel*>(name);
    QVERIFY(mark);
    QCOMPARE(mark->text(), text);
    QCOMPARE(mark->geometry(), place);

    // Grabbed on its title bar: the mark itself has no background.
    int inked = 0;
    const QRect box = inkedBox(mark->parentWidget()->grab(mark->geometry()).toImage(), &inked);
    QVERIFY2(box.width() >= least.width() && box.height() >= least.height(),
             qPrintable(QStringLiteral("inked %1x%2").arg(box.width()).arg(box.height())));
    // Strokes, not a hairline: at least two pixels' worth along the mark.
    QVERIFY2(inked >= 2 * qMax(box.width(), box.height()), qPrintable(QStringLiteral("%1 pixels inked").arg(inked)));
}

void TestFaces::messageBoxBreaksOnlyWhereItsTextDoes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("style");
    QTest::addColumn<int>("pixelSize"); // of the program's font; 0: as the program sets it

    const QString question = QStringLiteral("确定初始化系统吗？之前设置的题库分类和题目将消失并且无法恢复！");
    QTest::newRow("system initialization") << question << int(dialogs::StyleYesNo) << 0;
    // A size at which the question is wider than the box grows by itself.
    QTest::newRow("system initialization, 14 px") << question << int(dialogs::StyleYesNo) << 14;
    QTest::newRow("bank reset") << QStringLiteral("确定将题库所有题目初始化为未使用状态嘛？")
                                << int(dialogs::StyleYesNo) << 0;
    QTest::newRow("broken database") << QStringLiteral("系统数据库被破坏，请点击系统初始化恢复初始状态！")
                                     << int(dialogs::StyleWarning) << 0;
    QTest::newRow("batch report") << bank::BatchForm::reportText(
                                         5, 2, {QStringLiteral("语文04.jpg"), QStringLiteral("语文05.jpg")})
                                  << int(dialogs::StyleInfo) << 0;
    QTest::newRow("short") << QStringLiteral("初始化成功！") << int(dialogs::StyleInfo) << 0;
}

void TestFaces::messageBoxBreaksOnlyWhereItsTextDoes()
{
    QFETCH(QString, text);
    QFETCH(int, style);
    QFETCH(int, pixelSize);
    const QFont programFont = QApplication::font();
    if (pixelSize != 0)
        QApplication::setFont(faces::font(QStringLiteral("微软雅黑"), pixelSize));
    const std::unique_ptr<QMessageBox> box = dialogs::messageBox(text, QStringLiteral("警告"), style);
    box->show(); // lays the box out
    QApplication::setFont(programFont);
    auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    QVERIFY(label);
    QCOMPARE(label->text(), text);
    const QFontMetrics metrics(label->font());
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString& line : lines)
        QVERIFY2(metrics.horizontalAdvance(line) <= label->contentsRect().width(), qPrintable(line));
    // As many lines as the text has: one more would take another line's height.
    const int height = label->heightForWidth(label->width());
    QVERIFY2(height < metrics.height() + int(lines.size()) * metrics.lineSpacing(),
             qPrintable(QStringLiteral("%1 px high").arg(height)));
}

QTEST_MAIN(TestFaces)
#include "tst_faces.moc"
