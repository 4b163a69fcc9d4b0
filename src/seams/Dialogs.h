#pragma once
// Seams for the modal boxes a test cannot click: message boxes and file
// dialogs. Production code shows the real ones; a test scripts the answers
// and reads back what would have been shown.

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class QMessageBox;
class QWidget;

namespace dialogs {

// Message box styles, numbered as the Windows message-box flags. The second
// Yes/No style carries the "second button is the default" flag (256): for
// questions whose Yes cannot be undone, so that a stray Return or Space
// answers No.
enum Style { StyleInfo = 64, StyleWarning = 48, StyleYesNo = 68, StyleYesNoDefaultNo = StyleYesNo | 256 };
enum Answer { AnswerOk, AnswerYes, AnswerNo };

struct ShownMessage {
    QString text;
    QString title;
    int style;
};

// Shows a modal message box without an owner. The title "信息：" is used when
// none is given. Returns AnswerOk for styles 64 and 48. On a Yes/No box, Esc
// and the close box answer No.
Answer message(const QString& text, const QString& title = QString(), int style = StyleInfo);

// The box message() shows for a style, with its title as given; not yet
// shown. For tests of its layout.
std::unique_ptr<QMessageBox> messageBox(const QString& text, const QString& title, int style);

// The file filter of every picture dialog: "*.jpg" first, then "*.bmp" and "*.png".
QString pictureFilter();

// The file filter of the dialog that opens an Access bank.
QString accessFilter();

// Single-file open dialog; empty when cancelled. Pictures unless a filter is given.
QString openFileName(const QString& title, const QString& dir, const QString& filter = QString());
// Multi-file open dialog; empty when cancelled.
QStringList openFileNames(const QString& title, const QString& dir);
// Save dialog opened at suggestedPath (its folder, its name filled in); it
// asks before replacing a file, and adds suggestedPath's suffix to a name
// typed without one. Empty when cancelled.
QString saveFileName(const QString& title, const QString& suggestedPath, const QString& filter);

// Test side. While scripted, no real box or dialog is shown.
void setScripted(bool on);
// Consumed in order; then each box gets its default button (Ok, Yes, or No
// for StyleYesNoDefaultNo).
void setNextAnswers(const QList<Answer>& answers);
void setNextFiles(const QStringList& files); // for the next file dialog; empty = cancel
// The suggested paths the save dialogs were opened at, in order.
QStringList suggestedSavePaths();
QList<ShownMessage> shownMessages();
void clearShownMessages();

} // namespace dialogs
