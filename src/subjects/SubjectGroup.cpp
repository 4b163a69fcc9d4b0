/*
 * Keeps the subject list in a group box laid out by fixed coordinates: a name field, a list and
 * three buttons that add, delete or rename subjects in the kemu table. Selecting a row copies its
 * name into the field, so delete and rename act on what the field then holds. Each action opens a
 * database session, runs one SQL statement with the text passed through db::quoted, clears the
 * field, closes all connections and asks Navigation to reload the subject lists.
 */
#include "subjects/SubjectGroup.h"

#include "base/Navigation.h"
#include "base/TextConventions.h"
#include "db/Database.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace subjects {

SubjectGroup::SubjectGroup(Navigation& navigation, QWidget* parent)
    : QGroupBox(QStringLiteral("科目管理"), parent), m_navigation(&navigation)
{
    setObjectName(QStringLiteral("分组框_科目管理"));
    setProperty("dragsWindow", true);

    auto* caption = new QLabel(QStringLiteral("科目名称："), this);
    caption->setObjectName(QStringLiteral("标签_科目名称"));
    caption->setGeometry(16, 32, 74, 28);
    caption->setProperty("dragsWindow", true);

    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("编辑框_科目"));
    m_name->setGeometry(90, 32, 190, 28);

    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("列表框_科目"));
    m_list->setGeometry(16, 72, 264, 320);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);

    // One row of buttons at y 408, 92 pixels apart (x 16, 108, 200), each wired through a pointer
    // to its member action.
    const struct {
        const char* name;
        const char* caption;
        int x;
        void (SubjectGroup::*action)();
    } buttons[] = {
        {"超级按钮_添加科目", "添加科目", 16, &SubjectGroup::addSubject},
        {"超级按钮_删除科目", "删除选中", 108, &SubjectGroup::deleteSubject},
        {"超级按钮_修改科目", "修改选中", 200, &SubjectGroup::renameSubject},
    };
    for (const auto& b : buttons) {
        auto* button = new QPushButton(QString::fromUtf8(b.caption), this);
        button->setObjectName(QString::fromUtf8(b.name));
        button->setGeometry(b.x, 408, 80, 32);
        connect(button, &QPushButton::clicked, this, b.action);
    }
    connect(m_list, &QListWidget::itemSelectionChanged, this, &SubjectGroup::copySelectedName);
}

int SubjectGroup::selectedRow() const
{
    const QList<QListWidgetItem*> selected = m_list->selectedItems();
    // -1 stands for no selection; single selection mode leaves at most one selected item.
    return selected.isEmpty() ? -1 : m_list->row(selected.first());
}

void SubjectGroup::copySelectedName()
{
    const int row = selectedRow();
    if (row != -1)
        m_name->setText(m_list->item(row)->text());
}

void SubjectGroup::addSubject()
{
    // A field of only blanks passes this check and is trimmed afterwards.
    if (m_name->text().isEmpty())
        return;
    db::openSession();
    const QString name = text::trimBlanks(m_name->text());
    db::connection().executeSql(QStringLiteral("INSERT INTO kemu (name) VALUES ('") + db::quoted(name) +
                                QStringLiteral("')"));
    m_name->clear();
    db::closeAll();
    m_navigation->reloadSubjectLists();
}

void SubjectGroup::deleteSubject()
{
    if (selectedRow() == -1)
        return;
    db::openSession();
    // The row goes by the name in the field, not by the selected item; the selection only gates
    // the call.
    const QString name = text::trimBlanks(m_name->text());
    db::connection().executeSql(QStringLiteral("delete from kemu where name='") + db::quoted(name) +
                                QStringLiteral("'"));
    m_name->clear();
    db::closeAll();
    m_navigation->reloadSubjectLists();
}

void SubjectGroup::renameSubject()
{
    if (m_name->text().isEmpty())
        return;
    db::openSession();
    const int row = selectedRow();
    // The id comes from the item's UserRole data; with no row selected it is -1.
    const int id = row == -1 ? -1 : m_list->item(row)->data(Qt::UserRole).toInt();
    db::connection().executeSql(QStringLiteral("update kemu set name='") + db::quoted(m_name->text()) +
                                QStringLiteral("' where ID=") + text::decimalText(id));
    m_name->clear();
    db::closeAll();
    m_navigation->reloadSubjectLists();
}

} // namespace subjects
