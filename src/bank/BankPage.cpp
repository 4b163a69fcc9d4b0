/*
 * Shows every tiku row in a table backed by QuestionModel, with a count label and a row of buttons
 * at fixed positions. enter makes Navigation show this page and reloads the list. The reload reads
 * the whole table, shows keyong as text and counts the questions still available. The add, edit
 * and batch buttons forward to addAsked, editAsked and batchAsked. Delete removes the topmost
 * selected question by its ID and reloads. currentQuestion hands the cells of the selected row to
 * other code.
 */
#include "bank/BankPage.h"

#include "bank/PreviewWindow.h"
#include "bank/QuestionModel.h"
#include "base/AppState.h"
#include "base/Faces.h"
#include "base/Navigation.h"
#include "base/TextConventions.h"
#include "db/Database.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QTableView>

BankPage::BankPage(Navigation& navigation, QWidget* parent) : QWidget(parent), m_navigation(&navigation)
{
    buildList();

    QPushButton* add = addButton("超级按钮_添加题目", QStringLiteral("添加题目"), 64);
    QPushButton* edit = addButton("超级按钮_修改题目", QStringLiteral("修改题目"), 154);
    QPushButton* selectAll = addButton("超级按钮_全选题目", QStringLiteral("全选题目"), 248);
    QPushButton* remove = addButton("超级按钮_删除题目", QStringLiteral("删除题目"), 342);
    QPushButton* batch = addButton("超级按钮_批量导入", QStringLiteral("批量导入"), 432);
    QPushButton* preview = addButton("超级按钮_预览题目", QStringLiteral("预览题目"), 520);
    QPushButton* clearBank = addButton("超级按钮_清空题库", QStringLiteral("清空题库"), 610);
    // Part of the design but never offered: hidden, and no action.
    selectAll->hide();
    clearBank->hide();

    connect(add, &QPushButton::clicked, this, &BankPage::addAsked);
    connect(edit, &QPushButton::clicked, this, &BankPage::editAsked);
    connect(remove, &QPushButton::clicked, this, &BankPage::deleteQuestion);
    connect(batch, &QPushButton::clicked, this, &BankPage::batchAsked);
    // Both the button and a double-click open the preview with this page passed in.
    connect(preview, &QPushButton::clicked, this, [this] { bank::openPreview(this); });
    connect(m_view, &QTableView::doubleClicked, this, [this] { bank::openPreviewFromDoubleClick(this); });
}

void BankPage::buildList()
{
    // The model is owned by the page and filled only by reloadQuestionList.
    m_model = new bank::QuestionModel(this);
    m_view = new QTableView(this);
    m_view->setObjectName(QStringLiteral("超级列表框_题目列表"));
    m_view->setGeometry(60, 59, 900, 550);
    m_view->setModel(m_model);
    m_view->setFont(faces::font(QStringLiteral("微软雅黑"), 14));
    m_view->setFrameShape(QFrame::Box);
    m_view->setLineWidth(1);
    m_view->setShowGrid(true);
    m_view->setSortingEnabled(false);
    m_view->setWordWrap(false);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);

    QPalette palette = m_view->palette();
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Text, Qt::black);
    // The selection stays visible when the list loses the focus.
    for (QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
        palette.setColor(QPalette::Inactive, role, palette.color(QPalette::Active, role));
    m_view->setPalette(palette);

    QHeaderView* rows = m_view->verticalHeader();
    rows->hide();
    // Fixed row heights keep a reload of a large bank cheap.
    rows->setSectionResizeMode(QHeaderView::Fixed);
    // The row height is the font's line height plus 6 pixels.
    rows->setDefaultSectionSize(m_view->fontMetrics().height() + 6);

    QHeaderView* header = m_view->horizontalHeader();
    header->setSectionsClickable(false);
    header->setSortIndicatorShown(false);
    // Moving sections changes only the visual order; cellText and currentQuestion keep reading
    // model columns by index.
    header->setSectionsMovable(true);
    header->setHighlightSections(false);
    header->setStretchLastSection(false);
    header->setMinimumSectionSize(0);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Column order follows the reload: ID, kemu, tihao, tihaoid, lujing, keyong, usetime. tihaoid
    // gets width 0, which the minimum section size of 0 allows, so it is hidden yet still readable
    // through cellText.
    const int widths[bank::QuestionModel::ColumnCount] = {40, 100, 100, 0, 260, 120, 260};
    for (int column = 0; column < bank::QuestionModel::ColumnCount; ++column)
        header->resizeSection(column, widths[column]);

    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("透明标签_题数"));
    m_count->setGeometry(62, 614, 353, 16);
    m_count->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_count->setFont(faces::font(QStringLiteral("微软雅黑"), 12));
    m_count->setStyleSheet(QStringLiteral("color: rgb(95,159,211); background: transparent;"));
}

// Every button sits at y 16 with a size of 66 by 24; only x varies.
QPushButton* BankPage::addButton(const char* name, const QString& caption, int x)
{
    auto* button = new QPushButton(caption, this);
    button->setObjectName(QString::fromUtf8(name));
    button->setGeometry(x, 16, 66, 24);
    return button;
}

void BankPage::enter()
{
    // appState is updated before updateBackButton, which comes after it.
    m_navigation->setCurrentPage(BankPageIndex);
    appState().returnPage = 0;
    appState().onHome = false;
    m_navigation->updateBackButton();
    reloadQuestionList();
}

void BankPage::reloadQuestionList()
{
    // The model is cleared first, so a failed read leaves an empty list beside its message.
    m_model->clear();
    db::openSession();
    db::DbRecordset& rs = db::recordset();
    // A list that could not be read is not an empty bank: say so instead.
    if (!rs.open(QStringLiteral("tiku"), db::DbRecordset::Table)) {
        db::closeAll();
        m_count->setText(QStringLiteral("题目列表读取失败！"));
        return;
    }
    int available = 0;
    std::vector<bank::QuestionModel::Row> rows;
    if (rs.recordCount() != 0) {
        rs.moveFirst();
        // The field indexes are read once, in the model's column order.
        const int columns[bank::QuestionModel::ColumnCount] = {
            rs.fieldIndex(QStringLiteral("ID")),     rs.fieldIndex(QStringLiteral("kemu")),
            rs.fieldIndex(QStringLiteral("tihao")),  rs.fieldIndex(QStringLiteral("tihaoid")),
            rs.fieldIndex(QStringLiteral("lujing")), rs.fieldIndex(QStringLiteral("keyong")),
            rs.fieldIndex(QStringLiteral("usetime"))};
        // keyong is read as a bool: true shows 不可用, and only false rows count as available.
        constexpr int kStatus = 5; // keyong, shown as its text
        rows.reserve(size_t(rs.recordCount()));
        const QString unavailable = QStringLiteral("不可用");
        const QString availableText = QStringLiteral("可用");
        while (!rs.isEof()) {
            bank::QuestionModel::Row row;
            for (int column = 0; column < bank::QuestionModel::ColumnCount; ++column) {
                if (column != kStatus)
                    rs.readText(columns[column], row[size_t(column)]);
            }
            bool used = false;
            rs.readBool(columns[kStatus], used);
            if (!used)
                ++available;
            row[kStatus] = used ? unavailable : availableText;
            rows.push_back(std::move(row));
            rs.moveNext();
        }
        db::closeAll();
    }
    m_model->setRows(std::move(rows));
    // The total comes from the model, so it counts every row read.
    m_count->setText(QStringLiteral("共计 ") + text::decimalText(m_model->rowCount()) + QStringLiteral(" 题，可用 ") +
                     text::decimalText(available) + QStringLiteral("题！"));
}

// The top of the lowest selection range, so with several rows selected it is the topmost one; -1
// when nothing is selected.
int BankPage::currentRow() const
{
    int lowest = -1;
    const QItemSelection selection = m_view->selectionModel()->selection();
    for (const QItemSelectionRange& range : selection) {
        if (lowest == -1 || range.top() < lowest)
            lowest = range.top();
    }
    return lowest;
}

int BankPage::rowCount() const
{
    return m_model->rowCount();
}

QString BankPage::cellText(int row, int column) const
{
    return m_model->cellText(row, column);
}

// The cells come from the model in column order, tihaoid included; nullopt when nothing is
// selected.
std::optional<bank::QuestionModel::Row> BankPage::currentQuestion() const
{
    const int row = currentRow();
    if (row == -1)
        return std::nullopt;
    bank::QuestionModel::Row cells;
    for (int column = 0; column < bank::QuestionModel::ColumnCount; ++column)
        cells[size_t(column)] = cellText(row, column);
    return cells;
}

void BankPage::deleteQuestion()
{
    // Only the topmost selected row is deleted, even when several are selected.
    const int row = currentRow();
    if (row == -1)
        return;
    // The ID comes from the table; it goes into the statement only as a number.
    bool isNumber = false;
    // Blanks are trimmed first, so " 42 " gives 42. A cell that is not a number deletes nothing,
    // but the list is still reloaded.
    const qint64 id = text::trimBlanks(cellText(row, 0)).toLongLong(&isNumber);
    db::openSession();
    if (isNumber)
        db::connection().executeSql(QStringLiteral("delete from tiku where ID=") + text::decimalText(id));
    db::closeAll();
    reloadQuestionList();
}
