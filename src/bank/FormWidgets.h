#pragma once
// Small builders for the Edit page's forms: controls placed by the design's
// numbers and named by their design names. Plain labels and group boxes
// drag the main window like its title bar.

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace bank::form {

inline QGroupBox* setUpGroup(QGroupBox* group, const char* name, const QRect& place)
{
    group->setObjectName(QString::fromUtf8(name));
    group->setGeometry(place);
    group->setProperty("dragsWindow", true);
    return group;
}

inline QLabel* plainLabel(QWidget* parent, const QString& caption, const QRect& place)
{
    auto* label = new QLabel(caption, parent);
    label->setGeometry(place);
    label->setProperty("dragsWindow", true);
    return label;
}

inline QLineEdit* lineEdit(QWidget* parent, const char* name, const QRect& place)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromUtf8(name));
    edit->setGeometry(place);
    return edit;
}

// A drop-down list that cannot be typed into.
inline QComboBox* subjectCombo(QWidget* parent, const char* name, const QRect& place)
{
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QString::fromUtf8(name));
    combo->setGeometry(place);
    combo->setEditable(false);
    return combo;
}

inline QPushButton* button(QWidget* parent, const char* name, const QString& caption, const QRect& place)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromUtf8(name));
    b->setGeometry(place);
    return b;
}

// The title of the single-file picture dialogs.
inline QString pictureDialogTitle()
{
    return QStringLiteral("选择题目图片");
}

} // namespace bank::form
