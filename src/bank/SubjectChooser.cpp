#include "bank/SubjectChooser.h"

#include "base/Faces.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

namespace bank {
namespace {
constexpr int kRowHeight = 44; // a fingertip
constexpr int kMostRowsInSight = 8;
constexpr int kMostColumns = 4;
constexpr int kColumnWidth = 170; // a subject of ten characters and its box
constexpr int kScrollBarRoom = 24;
// The dialog's title bar, margins, prompt, 全选 and buttons around the list.
const QSize kAroundList(100, 220);
const QSize kButtonSize(100, 40); // as the forms' buttons

// The whole row answers a tap, not only the box and its text.
class RowCheckBox : public QCheckBox {
public:
    RowCheckBox(const QString& text, QWidget* parent) : QCheckBox(text, parent)
    {
        setMinimumHeight(kRowHeight);
        setFont(faces::font(QStringLiteral("微软雅黑"), 15));
    }

protected:
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
};

QPushButton* dialogButton(const QString& text, const char* name, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromUtf8(name));
    button->setFixedSize(kButtonSize);
    return button;
}
} // namespace

SubjectChooser::SubjectChooser(const QStringList& subjects, const QStringList& checked, QWidget* parent)
    : QDialog(parent), m_names(subjects)
{
    setObjectName(QStringLiteral("窗口_导出题库包"));
    setWindowTitle(QStringLiteral("导出题库包"));
    setWindowModality(Qt::ApplicationModal);
    setStyleSheet(QStringLiteral("QCheckBox::indicator { width: 22px; height: 22px; }"));

    auto* prompt = new QLabel(QStringLiteral("选择要导出的科目："), this);
    m_all = new RowCheckBox(QStringLiteral("全选"), this);
    m_all->setObjectName(QStringLiteral("选择框_全选"));
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);

    // Up to eight subjects to a column, read down, and up to four columns
    // side by side, as many as the screen's free area holds beside the
    // dialog's other parts (the main window may be drawn smaller on a small
    // screen; this dialog is not); more scroll.
    const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    const QSize room = screen ? screen->availableGeometry().size() : QSize(1024, 720);
    const int rowsInSight = qBound(3, (room.height() - kAroundList.height()) / kRowHeight, kMostRowsInSight);
    const int mostColumns = qBound(1, (room.width() - kAroundList.width()) / kColumnWidth, kMostColumns);
    const int count = int(subjects.size());
    const int columns = qBound(1, (count + rowsInSight - 1) / rowsInSight, mostColumns);
    const int rows = (count + columns - 1) / columns;
    auto* list = new QWidget;
    auto* grid = new QGridLayout(list);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    for (int i = 0; i < count; ++i) {
        // An & in a name is shown, not taken for a shortcut.
        auto* box = new RowCheckBox(QString(subjects.at(i)).replace(u'&', QStringLiteral("&&")), list);
        box->setObjectName(QStringLiteral("选择框_科目"));
        box->setMinimumWidth(kColumnWidth);
        box->setChecked(checked.contains(subjects.at(i)));
        grid->addWidget(box, i % rows, i / rows);
        connect(box, &QCheckBox::toggled, this, &SubjectChooser::showChoice);
        m_boxes.append(box);
    }
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("滚动框_科目"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(list);
    scroll->setMinimumHeight(qMin(rows, rowsInSight) * kRowHeight);
    // At least as wide as the two buttons and a gap beside them.
    scroll->setMinimumWidth(qMax(columns * kColumnWidth + (rows > rowsInSight ? kScrollBarRoom : 0), 272));

    m_export = dialogButton(QStringLiteral("导出"), "超级按钮_导出", this);
    QPushButton* cancel = dialogButton(QStringLiteral("取消"), "超级按钮_取消", this);
    m_export->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_export);
    buttons->addSpacing(12);
    buttons->addWidget(cancel);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 18, 24, 18);
    layout->setSpacing(6);
    layout->addWidget(prompt);
    layout->addWidget(m_all);
    layout->addWidget(line);
    layout->addWidget(scroll, 1);
    layout->addSpacing(10);
    layout->addLayout(buttons);

    connect(m_all, &QCheckBox::clicked, this, &SubjectChooser::allClicked);
    connect(m_export, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    showChoice();
}

QStringList SubjectChooser::chosen() const
{
    QStringList names;
    for (qsizetype i = 0; i < m_boxes.size(); ++i)
        if (m_boxes.at(i)->isChecked())
            names.append(m_names.at(i));
    return names;
}

bool SubjectChooser::allChosen() const
{
    return !m_boxes.isEmpty() && chosen().size() == m_boxes.size();
}

// 全选 ticks every subject, or clears them all once every one is ticked.
void SubjectChooser::allClicked()
{
    const bool tick = !allChosen();
    for (QCheckBox* box : m_boxes) {
        const QSignalBlocker quiet(box);
        box->setChecked(tick);
    }
    showChoice();
}

// 全选 shows the choice (all, some, none); 导出 wants at least one subject.
void SubjectChooser::showChoice()
{
    const qsizetype ticked = chosen().size();
    m_all->setCheckState(ticked == 0 ? Qt::Unchecked : ticked == m_boxes.size() ? Qt::Checked : Qt::PartiallyChecked);
    m_export->setEnabled(ticked > 0);
}

} // namespace bank
