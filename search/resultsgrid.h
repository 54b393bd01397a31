#pragma once
// The read-only results grid of the quick search and of the data filter: rows come from an open
// cursor a batch at a time as the grid scrolls, so a million items are never read to show a screen.

#include "data/db/fbclient.h"

#include <QAbstractTableModel>
#include <QWidget>

#include <memory>
#include <vector>

class QTableView;

namespace tal {

struct ResultColumn {
    QString field;
    QString caption;
    int width = 100;
    bool money = false;  ///< ",0.00;-,0.00", right-aligned
    bool hidden = false; ///< fetched, not shown
    bool centredHeader = false;
};

class ResultsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ResultsModel(std::vector<ResultColumn> columns, QObject *parent = nullptr);

    /// Runs a select and shows its first rows; the rest follow as the grid asks. Throws DbError
    /// (the grid is then empty).
    void open(db::Connection &connection, const QString &sql, const QVariantList &params);
    /// Empties the grid and closes its cursor.
    void close();
    bool isOpen() const { return open_; }
    /// The value of a column of a fetched row (null when out of range).
    QVariant value(int row, const QString &field) const;
    const std::vector<ResultColumn> &resultColumns() const { return columns_; }
    void setHeaderCaption(int column, const QString &caption);
    /// Whether every row of the statement has been fetched.
    bool fetchedAll() const { return !cursor_ || cursor_->atEnd(); }
    /// Rows fetched at first (until setFirstBatch says how many fill the screen), then per batch
    /// as the grid scrolls.
    static constexpr int kFirstBatch = 50;
    static constexpr int kBatch = 200;
    void setFirstBatch(int rows) { firstBatch_ = std::max(1, rows); }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

private:
    std::vector<ResultColumn> columns_;
    std::vector<int> fieldIndex_; // column -> index in the row
    std::unique_ptr<db::Cursor> cursor_;
    std::vector<db::Row> rows_;
    bool open_ = false;
    int firstBatch_ = kFirstBatch;
};

/// The footer line under a results grid: one text beneath one column, right-aligned in it,
/// following the column as the grid is resized.
class ResultsFooter : public QWidget {
    Q_OBJECT
public:
    ResultsFooter(QTableView *view, int column, QWidget *parent = nullptr);
    void setText(const QString &text);
    const QString &text() const { return text_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QTableView *view_;
    int column_;
    QString text_;
};

/// The grid's look: whole rows selected, read-only, no row headers, the columns stretched to the
/// width in the proportions of their designed widths, hidden columns hidden, white empty area.
void setUpResultsView(QTableView *view, ResultsModel *model);

} // namespace tal
