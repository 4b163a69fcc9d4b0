/*
 * Builds page 3: the subject group on the left, the three question forms on one spot, and the help
 * label under them. Each entry method switches navigation to EditPageIndex and shows one form. It
 * also points the back button at the Bank page, reloads the subject lists and opens a database
 * session.
 */
#include "bank/EditPage.h"

#include "bank/AddForm.h"
#include "bank/BatchForm.h"
#include "bank/EditForm.h"
#include "bank/FormWidgets.h"
#include "base/AppState.h"
#include "base/Navigation.h"
#include "db/Database.h"
#include "subjects/SubjectGroup.h"
#include "subjects/SubjectLists.h"

#include <QListWidget>

namespace {
QString helpText()
{
    // Each paragraph is prefixed with seven spaces, and a blank line separates paragraphs.
    const QString indent(7, QLatin1Char(' '));
    const QStringList paragraphs{
        QStringLiteral("选择好科目类别"),
        QStringLiteral("题号无需手动填写，在制作题目图片的时候，只需将图片命名为科目+序号的形式即可"),
        QStringLiteral("如语文01.jpg"),
        QStringLiteral("点击···按钮选择图片确定"),
    };
    QStringList indented;
    for (const QString& paragraph : paragraphs)
        indented.append(indent + paragraph);
    return indented.join(QStringLiteral("\n\n"));
}
} // namespace

EditPage::EditPage(Navigation& navigation, QWidget* parent) : QWidget(parent), m_navigation(&navigation)
{
    m_subjects = new subjects::SubjectGroup(navigation, this);
    m_subjects->setGeometry(30, 14, 300, 469);

    // Stacked in the design's order; the entries show one of them.
    m_add = new bank::AddForm(navigation, this);
    m_edit = new bank::EditForm(navigation, this);
    m_batch = new bank::BatchForm(navigation, this);
    // Only the edit form starts hidden; add and batch both show until an entry method picks one.
    m_edit->hide();

    m_help = bank::form::plainLabel(this, helpText(), QRect(361, 299, 550, 184));
    m_help->setObjectName(QStringLiteral("标签2"));
    m_help->setWordWrap(true);
    m_help->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

QListWidget* EditPage::subjectList() const
{
    return m_subjects->list();
}

QComboBox* EditPage::addSubjectCombo() const
{
    return m_add->subjectCombo();
}

QComboBox* EditPage::editSubjectCombo() const
{
    return m_edit->subjectCombo();
}

QComboBox* EditPage::batchSubjectCombo() const
{
    return m_batch->subjectCombo();
}

void EditPage::showForms(bool add, bool edit, bool batch)
{
    m_add->setVisible(add);
    m_edit->setVisible(edit);
    m_batch->setVisible(batch);
}

void EditPage::leaveBankPage()
{
    // The back button then leads to the Bank page instead of home.
    appState().returnPage = BankPageIndex;
    appState().onHome = false;
    m_navigation->updateBackButton();
}

void EditPage::enterAdd()
{
    m_navigation->setCurrentPage(EditPageIndex);
    showForms(true, false, false);
    leaveBankPage();
    m_navigation->reloadSubjectLists();
    db::openSession();
}

void EditPage::enterBatch()
{
    m_navigation->setCurrentPage(EditPageIndex);
    m_add->hide();
    m_edit->hide();
    leaveBankPage();
    m_navigation->reloadSubjectLists();
    db::openSession();
    m_batch->show();
}

void EditPage::startEdit(const std::optional<bank::QuestionModel::Row>& row)
{
    // With no current row, the page and navigation stay as they were.
    if (!row)
        return;
    m_navigation->setCurrentPage(EditPageIndex);
    // Subject lists reload before begin, whose subject selection only matches items already in the
    // combo.
    m_navigation->reloadSubjectLists();
    const bank::QuestionModel::Row& cells = *row;
    // Cells 0, 1, 2, 4 and 5 are passed; cell 3 is not used by the form.
    m_edit->begin(cells[0], cells[1], cells[2], cells[4], cells[5]);
    showForms(false, true, false);
    leaveBankPage();
    db::openSession();
}
