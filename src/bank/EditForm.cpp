/*
 * The Edit page's form for changing one listed question. begin copies a row's cells into m_state
 * and the controls, and resetEditForm restores the controls from m_state. saveEdit writes the
 * controls back in one update keyed by the numeric ID, then reloads the list. The subject combo
 * has to be filled before begin or reset, since selecting a subject only matches items already in
 * it.
 */
#include "bank/EditForm.h"

#include "bank/FormWidgets.h"
#include "bank/QuestionStore.h"
#include "base/AppState.h"
#include "base/Navigation.h"
#include "base/TextConventions.h"
#include "db/Database.h"
#include "pictures/PicturePath.h"
#include "seams/Dialogs.h"

#include <QCheckBox>

namespace bank {

EditForm::EditForm(Navigation& navigation, QWidget* parent)
    : QGroupBox(QStringLiteral("修改题目"), parent), m_navigation(&navigation)
{
    form::setUpGroup(this, "分组框_修改题目", QRect(361, 14, 450, 280));
    form::plainLabel(this, QStringLiteral("选择科目："), QRect(30, 42, 80, 28));
    m_subject = form::subjectCombo(this, "组合框_科目_修改题目", QRect(111, 42, 100, 28));
    form::plainLabel(this, QStringLiteral("题      号："), QRect(30, 92, 80, 28));
    m_label = form::lineEdit(this, "编辑框_修改题目_题号", QRect(110, 92, 100, 28));
    form::plainLabel(this, QStringLiteral("题目路径："), QRect(30, 140, 80, 28));
    m_path = form::lineEdit(this, "编辑框_修改题目_题目路径", QRect(110, 140, 280, 28));
    QPushButton* choose =
        form::button(this, "超级按钮_修改题目_选择路径", QStringLiteral("···"), QRect(390, 140, 33, 28));
    form::plainLabel(this, QStringLiteral("可用状态："), QRect(30, 188, 80, 24));
    m_available = new QCheckBox(QStringLiteral("是否可用"), this);
    m_available->setObjectName(QStringLiteral("选择框_可用状态"));
    m_available->setGeometry(110, 188, 104, 24);
    QPushButton* reset = form::button(this, "超级按钮_修改题目_重置", QStringLiteral("重置"), QRect(90, 229, 80, 28));
    QPushButton* save =
        form::button(this, "超级按钮_修改题目_修改", QStringLiteral("修改题目"), QRect(280, 229, 80, 28));

    connect(choose, &QPushButton::clicked, this, &EditForm::chooseEditPicture);
    connect(reset, &QPushButton::clicked, this, &EditForm::resetEditForm);
    connect(save, &QPushButton::clicked, this, &EditForm::saveEdit);
}

void EditForm::selectSubject(const QString& subject)
{
    // The last equal item wins; with none the current item stays.
    for (int i = 0; i < m_subject->count(); ++i) {
        if (m_subject->itemText(i) == subject)
            m_subject->setCurrentIndex(i);
    }
}

void EditForm::begin(const QString& id, const QString& subject, const QString& label, const QString& path,
                     const QString& status)
{
    m_state.editId = id;
    m_state.editSubject = subject;
    m_state.editLabel = label;
    m_state.editPath = path;
    selectSubject(subject);
    // Status text other than these two leaves both m_state.editAvailable and the box as they were,
    // so a later reset restores the previous edit's value.
    if (status == QStringLiteral("可用")) {
        m_state.editAvailable = true;
        m_available->setChecked(true);
    } else if (status == QStringLiteral("不可用")) {
        m_state.editAvailable = false;
        m_available->setChecked(false);
    }
    m_label->setText(label);
    m_path->setText(path);
}

void EditForm::chooseEditPicture()
{
    const QString full = form::choosePictureFile(appState().runDir);
    // Cancel leaves the field alone; a chosen file goes in as picture::storedPath makes it, not as
    // the full path.
    if (!full.isEmpty())
        m_path->setText(picture::storedPath(full));
}

void EditForm::resetEditForm()
{
    // A subject no longer in the combo leaves the combo's current item selected.
    selectSubject(m_state.editSubject);
    m_label->setText(m_state.editLabel);
    m_path->setText(m_state.editPath);
    m_available->setChecked(m_state.editAvailable);
}

void EditForm::saveEdit()
{
    // keyong true means drawn, so a checked "available" box stores false.
    const QString keyong = m_available->isChecked() ? QStringLiteral("false") : QStringLiteral("true");
    // An empty label or path returns quietly: no session opens and no message shows.
    if (m_label->text().isEmpty() || m_path->text().isEmpty())
        return;
    db::openSession();
    const QString kemu = text::trimBlanks(m_subject->currentText());
    const QString tihao = text::trimBlanks(m_label->text());
    const QString lujing = text::trimBlanks(m_path->text());
    // The ID comes from the list; it goes into the statement only as a number.
    bool isNumber = false;
    // Example: " 12 " trims to 12 with isNumber true; "abc" leaves isNumber false, so the
    // statement never runs and the message reports false.
    const qint64 id = text::trimBlanks(m_state.editId).toLongLong(&isNumber);
    // One statement: the edited row changes together with its number part and
    // loses its use time. Saved means that row, and only it, was written: a
    // row deleted meanwhile matches nothing.
    db::DbConnection& connection = db::connection();
    // The && chain runs left to right: an ID that is not a number skips executeSql, and a
    // statement that succeeds still counts as failed unless changes() reports exactly one row.
    // keyong goes in unquoted as the word true or false, and tihaoid is whatever numberPartOf
    // makes of the trimmed label.
    const bool saved = isNumber &&
                       connection.executeSql(
                           QStringLiteral("update tiku set kemu='") + db::quoted(kemu) + QStringLiteral("',tihao='") +
                           db::quoted(tihao) + QStringLiteral("',tihaoid='") + db::quoted(numberPartOf(tihao)) +
                           QStringLiteral("',lujing='") + db::quoted(lujing) + QStringLiteral("',keyong=") + keyong +
                           QStringLiteral(",usetime='' where ID=") + text::decimalText(id)) &&
                       connection.changes() == 1;
    dialogs::message(QStringLiteral("修改题目执行情况：") + text::truthText(saved), QStringLiteral("提醒"),
                     dialogs::StyleInfo);
    // Connections close before the reload, and the list reloads whether or not the save took
    // effect.
    db::closeAll();
    m_navigation->reloadQuestionList();
}

} // namespace bank
