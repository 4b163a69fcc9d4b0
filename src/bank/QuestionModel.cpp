/*
 * Serves the question list's rows to Qt views as a read-only table of texts. setRows replaces
 * every row at once inside a model reset, and each read goes through the bounds-checked cellText.
 * Only the display role carries data; headers also give their alignment.
 */
#include "bank/QuestionModel.h"

namespace bank {

namespace {
const std::array<QString, QuestionModel::ColumnCount>& headerTexts()
{
    static const std::array<QString, QuestionModel::ColumnCount> texts{
        QStringLiteral("ID"),       QStringLiteral("科    目"), QStringLiteral("题    号"), QStringLiteral("题号ID"),
        QStringLiteral("题目路径"), QStringLiteral("是否可用"), QStringLiteral("使用时间")};
    return texts;
}
} // namespace

void QuestionModel::setRows(std::vector<Row> rows)
{
    // The reset around the swap makes views drop their indexes into the old rows before those rows
    // are gone.
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

void QuestionModel::clear()
{
    setRows({});
}

QString QuestionModel::cellText(int row, int column) const
{
    // Out-of-range reads give empty text, e.g. row 5 of three rows.
    if (row < 0 || size_t(row) >= m_rows.size() || column < 0 || column >= ColumnCount)
        return QString();
    return m_rows[size_t(row)][size_t(column)];
}

int QuestionModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: a valid parent has no child rows.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int QuestionModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant QuestionModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid())
        return QVariant();
    return cellText(index.row(), index.column());
}

QVariant QuestionModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return QVariant();
    if (role == Qt::DisplayRole)
        return headerTexts()[size_t(section)];
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    return QVariant();
}

Qt::ItemFlags QuestionModel::flags(const QModelIndex& index) const
{
    // Cells can be selected but never edited.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

} // namespace bank
