#pragma once
// The results grid of the quick search and of the data filter: its look, how it opens a row
// (double-click anywhere in it, or Enter on a row) and sorts (a click on a column's header, again
// to reverse), and the footer line under it.

#include "resultsmodel.h"

#include <QWidget>

#include <functional>

class QTableView;

namespace tal {

/// The footer line under a results grid: the number of rows listed at its left, and one text
/// beneath one column, right-aligned in it, following the column as the grid is resized.
class ResultsFooter : public QWidget {
    Q_OBJECT
public:
    /// `column`: the column the text stands under (-1: none).
    ResultsFooter(QTableView *view, int column, QWidget *parent = nullptr);
    void setText(const QString &text);
    const QString &text() const { return text_; }
    void setCount(const QString &count);
    const QString &count() const { return count_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QTableView *view_;
    int column_;
    QString text_;
    QString count_;
};

/// "1 registo", "1 234 registos"; `more`: at least that many ("10 000+ registos").
QString rowCountText(qint64 rows, bool more = false);

/// The grid's look: whole rows selected, read-only, no row headers, the columns stretched to the
/// width in the proportions of their designed widths (none narrower than its digits), hidden
/// columns hidden, white empty area. A click on a header sorts by that column (again: reversed).
/// `openRow` runs on a double-click anywhere in the rows' area, below the rows included, and on
/// Enter; a failed read while scrolling or sorting shows in the standard error box.
void setUpResultsView(QTableView *view, ResultsModel *model, std::function<void()> openRow);

} // namespace tal
