/*
 * Shows message boxes and picture pickers, or in scripted mode answers them from queues filled by
 * tests without showing anything. Every message is recorded for shownMessages either way.
 * setScripted empties the queued answers and files but keeps the recorded messages.
 */
#include "app/Dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace dialogs {
namespace {
bool g_scripted = false;
QList<Answer> g_answers;
QList<QStringList> g_files;
QList<ShownMessage> g_shown;
// Each filter entry is shown as its pattern alone ("*.jpg"), not with the
// case variants it also matches.
constexpr QFileDialog::Options kFilterShownAsPattern = QFileDialog::HideNameFilterDetails;

QStringList takeScriptedFiles()
{
    // An empty queue yields no files, as a cancelled dialog would.
    return g_files.isEmpty() ? QStringList() : g_files.takeFirst();
}
} // namespace

Answer message(const QString& text, const QString& title, int style)
{
    const QString shownTitle = title.isEmpty() ? QStringLiteral("信息：") : title;
    g_shown.append({text, shownTitle, style});
    if (g_scripted) {
        // An answer is consumed for every scripted message, even one that asks nothing; an empty
        // queue answers yes.
        const Answer next = g_answers.isEmpty() ? AnswerYes : g_answers.takeFirst();
        if (style != StyleYesNo)
            return AnswerOk;
        // Any queued answer other than AnswerNo counts as yes.
        return next == AnswerNo ? AnswerNo : AnswerYes;
    }

    QMessageBox box(style == StyleWarning ? QMessageBox::Warning : QMessageBox::Information, shownTitle, text);
    box.setWindowModality(Qt::ApplicationModal);
    // Button texts as on a Chinese desktop, whatever translations are installed.
    if (style == StyleYesNo) {
        QPushButton* yes = box.addButton(QStringLiteral("是"), QMessageBox::YesRole);
        QPushButton* no = box.addButton(QStringLiteral("否"), QMessageBox::NoRole);
        box.setDefaultButton(yes);
        box.setEscapeButton(no);
        box.exec();
        // Escape clicks the No button, so closing the box that way yields AnswerNo.
        return box.clickedButton() == yes ? AnswerYes : AnswerNo;
    }
    box.addButton(QStringLiteral("确定"), QMessageBox::AcceptRole);
    box.exec();
    return AnswerOk;
}

QString pictureFilter()
{
    // Both cases, so pictures named .JPG or .BMP are offered as well.
    return QStringLiteral("*.jpg (*.jpg *.JPG *.Jpg);;*.bmp (*.bmp *.BMP *.Bmp)");
}

QString openFileName(const QString& title, const QString& dir)
{
    if (g_scripted) {
        const QStringList files = takeScriptedFiles();
        // Each call consumes one queued list and uses only its first name.
        return files.isEmpty() ? QString() : files.first();
    }
    return QFileDialog::getOpenFileName(nullptr, title, dir, pictureFilter(), nullptr, kFilterShownAsPattern);
}

QStringList openFileNames(const QString& title, const QString& dir)
{
    if (g_scripted)
        return takeScriptedFiles();
    return QFileDialog::getOpenFileNames(nullptr, title, dir, pictureFilter(), nullptr, kFilterShownAsPattern);
}

void setScripted(bool on)
{
    g_scripted = on;
    g_answers.clear();
    g_files.clear();
}

void setNextAnswers(const QList<Answer>& answers)
{
    g_answers = answers;
}

void setNextFiles(const QStringList& files)
{
    // Appends one list per call, so successive pickers get successive lists.
    g_files.append(files);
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
