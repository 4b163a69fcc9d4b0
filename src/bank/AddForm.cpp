/*
 * A group box on the Edit page that adds one question. A subject combo, a label box and a path box
 * sit above three buttons. Choosing a picture fills the path and derives the label from its file
 * name. Adding opens a database session, inserts the trimmed values, shows the result, and on
 * success empties the boxes and has the navigation reload its question list.
 */
#include "bank/AddForm.h"

#include "bank/FormWidgets.h"
#include "bank/QuestionStore.h"
#include "base/AppState.h"
#include "base/Navigation.h"
#include "base/TextConventions.h"
#include "db/Database.h"
#include "pictures/PicturePath.h"
#include "seams/Dialogs.h"

namespace bank {

// Only a pointer to navigation is kept, so the Navigation must outlive this form.
AddForm::AddForm(Navigation& navigation, QWidget* parent)
    : QGroupBox(QStringLiteral("添加题目"), parent), m_navigation(&navigation)
{
    form::setUpGroup(this, "分组框_添加题目", QRect(361, 14, 450, 280));
    form::plainLabel(this, QStringLiteral("选择科目："), QRect(30, 42, 80, 28));
    m_subject = form::subjectCombo(this, "组合框_科目_添加题目", QRect(111, 42, 100, 28));
    form::plainLabel(this, QStringLiteral("题      号："), QRect(30, 101, 80, 28));
    m_label = form::lineEdit(this, "编辑框_添加题目_题号", QRect(110, 101, 100, 28));
    form::plainLabel(this, QStringLiteral("题目路径："), QRect(30, 152, 80, 28));
    m_path = form::lineEdit(this, "编辑框_添加题目_题目路径", QRect(110, 152, 280, 28));
    QPushButton* choose =
        form::button(this, "超级按钮_添加题目_选择路径", QStringLiteral("···"), QRect(390, 152, 33, 28));
    QPushButton* reset = form::button(this, "超级按钮_添加题目_重置", QStringLiteral("重置"), QRect(90, 209, 80, 28));
    QPushButton* add =
        form::button(this, "超级按钮_添加题目_添加", QStringLiteral("添加题目"), QRect(280, 209, 80, 28));

    connect(choose, &QPushButton::clicked, this, &AddForm::chooseAddPicture);
    connect(reset, &QPushButton::clicked, this, &AddForm::resetAddForm);
    connect(add, &QPushButton::clicked, this, &AddForm::addQuestion);
}

void AddForm::chooseAddPicture()
{
    // The file dialog starts at the run directory; a cancelled dialog returns an empty text and
    // leaves the form as it was.
    const QString full = form::choosePictureFile(appState().runDir);
    if (full.isEmpty())
        return;
    const QString stored = picture::storedPath(full);
    m_path->setText(stored);
    // The label is taken from the stored path's file name, not from the full path chosen.
    m_label->setText(labelOf(fileNameOf(stored)));
}

void AddForm::addQuestion()
{
    // Nothing happens, and no message is shown, while either box is empty.
    if (m_label->text().isEmpty() || m_path->text().isEmpty())
        return;
    // Each added question gets its own session, and closeAll at the end closes it on both
    // outcomes.
    db::openSession();
    const QString kemu = text::trimBlanks(m_subject->currentText());
    const QString tihao = text::trimBlanks(m_label->text());
    const QString lujing = text::trimBlanks(m_path->text());
    // The third value is derived from the label by numberPartOf; the outcome depends only on
    // whether the statement ran.
    const bool added = db::connection().executeSql(insertStatement(kemu, tihao, numberPartOf(tihao), lujing));
    dialogs::message(QStringLiteral("添加题目执行情况：") + text::truthText(added), QStringLiteral("提醒"),
                     dialogs::StyleInfo);
    // On failure the boxes keep their text, so the entry can be corrected and tried again.
    if (added) {
        resetAddForm();
        m_navigation->reloadQuestionList();
    }
    db::closeAll();
}

void AddForm::resetAddForm()
{
    m_label->clear();
    m_path->clear();
}

} // namespace bank
