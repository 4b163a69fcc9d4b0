#pragma once
// The rows of the question list as plain texts: seven cells a row, the
// column indexes fixed whatever order the header shows them in.

#include <QAbstractTableModel>
#include <QString>

#include <array>
#include <vector>

namespace bank {

class QuestionModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int ColumnCount = 7;
    using Row = std::array<QString, ColumnCount>;

    using QAbstractTableModel::QAbstractTableModel;

    void setRows(std::vector<Row> rows);
    void clear();
    // The empty text outside the rows or columns.
    QString cellText(int row, int column) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    std::vector<Row> m_rows;
};

} // namespace bank
