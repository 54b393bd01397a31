#pragma once
// Grids over a dataset read whole: an item model whose current row follows the dataset, with
// lookup, date and money columns. Only the current row is editable, and only in edit or insert
// state (or, on a grid that starts editing when typed into, after the right to edit is checked).

#include "data/db/dataset.h"
#include "ui/formkit/lookupcodes.h"
#include "data/db/valuetext.h"

#include <QAbstractTableModel>
#include <QPointer>
#include <QStyledItemDelegate>

class QTableView;

namespace tal {

struct GridColumn {
    enum class Kind { Text, Integer, Money, Date };
    QString field;
    QString caption;
    Kind kind = Kind::Text;
    Dataset *lookup = nullptr; ///< shows the lookup's DESCRICAO for the stored ID
    int width = 100;
    bool readOnly = false;
};

class DatasetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    DatasetModel(Dataset &dataset, std::vector<GridColumn> columns, QObject *parent = nullptr);

    Dataset &dataset() const { return *dataset_; }
    const GridColumn &gridColumn(int c) const { return columns_[size_t(c)]; }
    /// Typing into a cell of the current row starts an edit (checked against the user's rights).
    void setAutoEdit(bool on) { autoEdit_ = on; }
    /// Whether a cell of the current row may open for typing: on a grid that starts editing when
    /// typed into, a browsing row needs the right to edit (refused with its warning).
    bool mayType(QWidget *parent) const;
    /// The sum of a money column over every row (footer totals).
    double sum(const QString &field) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;

private:
    QVariant displayValue(const GridColumn &c, const QVariant &v) const;
    static bool sameText(const QVariant &a, const QVariant &b);

    QPointer<Dataset> dataset_;
    std::vector<GridColumn> columns_;
    bool autoEdit_ = false;
};

/// Editors for the cells: a drop-down for lookup columns, a line editor otherwise, whose text is
/// read (amounts, dates, whole numbers) when it is committed. A cell left as it was opened writes
/// nothing; a number or date that does not read is refused with a warning, the text kept.
class DatasetDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

    /// The text a cell's editor opens with: amounts in full with two decimals, dates with the year
    /// in four digits.
    static QString editText(const QVariant &value, const GridColumn &column);

    /// A cell too narrow for its text shows the whole text as its tool tip.
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

protected:
    bool eventFilter(QObject *object, QEvent *event) override;
    /// False (after the warning) when the editor holds a number or date that does not read.
    bool acceptEditor(QWidget *editor) const;

private:
    static db::ColumnType valueType(const QModelIndex &index);

    /// The editor whose text is being refused: its warning is shown.
    mutable QPointer<QWidget> refusing_;
};

/// Puts the model in the view, keeps the view's current row and the dataset's current row together
/// (a move the dataset refuses puts the view back), and sets the column widths.
void bindGrid(QTableView *view, DatasetModel *model);

} // namespace tal
