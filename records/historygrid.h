#pragma once
// The acquisition history grid of the item forms: a table over the item's history rows whose
// columns share the grid's width in fixed proportions, with a footer that totals the collection
// value, and Enter moving from cell to cell.

#include "ui/formkit/datasetgrid.h"

#include <QTableView>

class QLabel;

namespace tal {

/// Cell editors of the history: the shared ones, and Enter that commits a cell and moves on to the
/// next.
class HistoryDelegate : public DatasetDelegate {
    Q_OBJECT
public:
    using DatasetDelegate::DatasetDelegate;

protected:
    bool eventFilter(QObject *editor, QEvent *event) override;
};

/// The grid (`cxGrid1`) with its table view (`cxGrid1DBTableView1`) and its footer.
class HistoryGrid : public QWidget {
    Q_OBJECT
public:
    /// `footerField` is the money column whose total the footer shows beneath it.
    HistoryGrid(Dataset &history, std::vector<GridColumn> columns, const QString &footerField,
                QWidget *parent = nullptr);

    QTableView *view() const { return view_; }
    DatasetModel *model() const { return model_; }
    /// The footer's text beneath the totalled column.
    QString footerText() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fitColumns();
    void placeFooter();
    void updateFooter();
    /// Enter outside an editor: the next cell, and from a row's last cell the next row's first.
    void moveToNextCell();

    QTableView *view_;
    DatasetModel *model_;
    QWidget *footer_;
    QLabel *total_;
    std::vector<int> proportions_;
    QString footerField_;
    int footerColumn_ = -1;
};

} // namespace tal
