#pragma once
// Small builders for the Edit page's forms: controls placed by the design's
// numbers and named by their design names. Plain labels and group boxes
// drag the main window like its title bar.

#include "seams/Dialogs.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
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

// The single-file picture dialog of the add and edit forms: the full path of
// the chosen file, or empty when cancelled. It has no title of its own (the
// dialog's default for opening a file shows), and like the system dialog it
// leaves the process in the chosen file's folder; the batch dialog does not.
inline QString choosePictureFile(const QString& runDir)
{
    const QString full = dialogs::openFileName(QString(), runDir);
    if (!full.isEmpty())
        QDir::setCurrent(QFileInfo(full).absolutePath());
    return full;
}

} // namespace bank::form
