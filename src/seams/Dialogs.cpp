#include "seams/Dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

namespace dialogs {
namespace {
bool g_scripted = false;
QList<Answer> g_answers;
QList<QStringList> g_files;
QList<ShownMessage> g_shown;
QStringList g_suggested;
// Each filter entry is shown as its pattern alone ("*.jpg"), not with the
// case variants it also matches.
constexpr QFileDialog::Options kFilterShownAsPattern = QFileDialog::HideNameFilterDetails;

bool isYesNo(int style)
{
    return style == StyleYesNo || style == StyleYesNoDefaultNo;
}

QStringList takeScriptedFiles()
{
    return g_files.isEmpty() ? QStringList() : g_files.takeFirst();
}
} // namespace

std::unique_ptr<QMessageBox> messageBox(const QString& text, const QString& title, int style)
{
    auto box = std::make_unique<QMessageBox>(style == StyleWarning ? QMessageBox::Warning : QMessageBox::Information,
                                             title, text);
    box->setWindowModality(Qt::ApplicationModal);
    // Button texts as on a Chinese desktop, whatever translations are installed.
    if (isYesNo(style)) {
        QPushButton* yes = box->addButton(QStringLiteral("是"), QMessageBox::YesRole);
        QPushButton* no = box->addButton(QStringLiteral("否"), QMessageBox::NoRole);
        // The default button also takes the focus, so Space answers as Return does.
        box->setDefaultButton(style == StyleYesNoDefaultNo ? no : yes);
        box->setEscapeButton(no);
    } else {
        box->addButton(QStringLiteral("确定"), QMessageBox::AcceptRole);
    }
    // Lines break where the text breaks. Left to itself the box wraps any
    // line wider than about 500 pixels where that width runs out, which put
    // "复！" alone under the system initialization's question. A line keeps
    // its width up to half the screen (480 to 800 pixels, inside the widest
    // box Qt makes); only a longer one is wrapped, to stay on the screen.
    if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
        const QScreen* screen = box->screen();
        const int widest = qBound(480, screen ? screen->availableGeometry().width() / 2 : 0, 800);
        label->setWordWrap(false);
        label->setMinimumWidth(qMin(label->sizeHint().width(), widest));
    }
    return box;
}

Answer message(const QString& text, const QString& title, int style)
{
    const QString shownTitle = title.isEmpty() ? QStringLiteral("信息：") : title;
    g_shown.append({text, shownTitle, style});
    if (g_scripted) {
        const Answer byDefault = style == StyleYesNoDefaultNo ? AnswerNo : AnswerYes;
        const Answer next = g_answers.isEmpty() ? byDefault : g_answers.takeFirst();
        if (!isYesNo(style))
            return AnswerOk;
        return next == AnswerOk ? byDefault : next;
    }

    const std::unique_ptr<QMessageBox> box = messageBox(text, shownTitle, style);
    box->exec();
    if (!isYesNo(style))
        return AnswerOk;
    // Esc and the window's close button answer with the escape button, No.
    return box->buttonRole(box->clickedButton()) == QMessageBox::YesRole ? AnswerYes : AnswerNo;
}

QString pictureFilter()
{
    // Both cases, so pictures named .JPG or .BMP are offered as well. PNG
    // (screenshots) comes last, so JPG stays the entry first chosen.
    return QStringLiteral("*.jpg (*.jpg *.JPG *.Jpg);;*.bmp (*.bmp *.BMP *.Bmp);;*.png (*.png *.PNG *.Png)");
}

QString accessFilter()
{
    return QStringLiteral("Access题库 (*.mdb *.MDB *.Mdb *.accdb *.ACCDB)");
}

QString openFileName(const QString& title, const QString& dir, const QString& filter)
{
    if (g_scripted) {
        const QStringList files = takeScriptedFiles();
        return files.isEmpty() ? QString() : files.first();
    }
    return QFileDialog::getOpenFileName(nullptr, title, dir, filter.isEmpty() ? pictureFilter() : filter, nullptr,
                                        kFilterShownAsPattern);
}

QStringList openFileNames(const QString& title, const QString& dir)
{
    if (g_scripted)
        return takeScriptedFiles();
    return QFileDialog::getOpenFileNames(nullptr, title, dir, pictureFilter(), nullptr, kFilterShownAsPattern);
}

QString saveFileName(const QString& title, const QString& suggestedPath, const QString& filter)
{
    if (g_scripted) {
        g_suggested.append(suggestedPath);
        const QStringList files = takeScriptedFiles();
        return files.isEmpty() ? QString() : files.first();
    }
    QFileDialog dialog(nullptr, title, suggestedPath, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOptions(kFilterShownAsPattern);
    dialog.setDefaultSuffix(QFileInfo(suggestedPath).suffix());
    dialog.selectFile(suggestedPath);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().first();
}

void setScripted(bool on)
{
    g_scripted = on;
    g_answers.clear();
    g_files.clear();
    g_suggested.clear();
}

void setNextAnswers(const QList<Answer>& answers)
{
    g_answers = answers;
}

void setNextFiles(const QStringList& files)
{
    g_files.append(files);
}

QStringList suggestedSavePaths()
{
    return g_suggested;
}

QList<ShownMessage> shownMessages()
{
    return g_shown;
}

void clearShownMessages()
{
    g_shown.clear();
}

} // namespace dialogs
