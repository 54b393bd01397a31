#pragma once
// The rows of a results grid (quick search, data filter), read-only. They come either from an open
// cursor, a batch at a time as the grid scrolls, or from a listing whose keys are all known, a
// stretch at a time by key: a million items are never read to show a screen, nor held to scroll it.
// The grid sorts on the database's side, by expressions of the program's own.

#include "keyedrows.h"
#include "resultsquery.h"

#include "ui/formkit/gridexport.h"

#include <QAbstractTableModel>

#include <list>
#include <memory>
#include <optional>
#include <vector>

namespace tal {

struct ResultColumn {
    QString field;
    QString caption;
    int width = 100;
    bool money = false;  ///< ",0.00;-,0.00", right-aligned
    bool hidden = false; ///< fetched, not shown
    bool centredHeader = false;
    int minDigits = 0; ///< the column is never narrower than this many digits
};

class ResultsModel : public QAbstractTableModel, public StreamableRows {
    Q_OBJECT
public:
    explicit ResultsModel(std::vector<ResultColumn> columns, QObject *parent = nullptr);

    /// Runs the query in the ordering chosen on the grid and shows its first rows; the rest follow
    /// as the grid asks. Throws DbError (the grid is then empty).
    void open(db::Connection &connection, const ResultsQuery &query);
    /// Shows a listing whose keys were read in the ordering chosen (readKeys); its rows are read by
    /// key as they are shown. Throws DbError (the grid is then empty).
    void openKeyed(db::Connection &connection, const ResultsQuery &query, std::vector<qint32> keys);
    /// Empties the grid and closes its cursor.
    void close();
    bool isOpen() const { return connection_ != nullptr; }
    const ResultsQuery &query() const { return query_; }
    /// The listing's rows by key when its keys are all known (openKeyed), else null.
    std::shared_ptr<KeyedRows> keyedRows() const { return keyed_; }

    /// The value of a column of a listed row (null when out of range).
    QVariant value(int row, const QString &field) const;
    const std::vector<ResultColumn> &resultColumns() const { return columns_; }
    void setHeaderCaption(int column, const QString &caption);
    /// Whether every row of the listing is known.
    bool fetchedAll() const { return keyed_ || !cursor_ || cursor_->atEnd(); }

    /// The ordering chosen by a click on a column's header: the result's name (empty: none).
    const QString &sortField() const { return sortField_; }
    bool sortDescending() const { return descending_; }
    /// Whether the column can be sorted.
    bool sortable(int column) const;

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
    /// Lists the rows again in the order of a column (its query's sort key; -1: the ordering chosen by
    /// nobody). A failure empties the grid and is told by failed().
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    /// Every row of the listing in the order shown, without keeping them: a fresh cursor (or the
    /// keys, when known), so the grid's own rows stay as they are. Throws DbError.
    void streamRows(const std::function<void(const RowCells &)> &row) const override;

signals:
    /// A read that failed while the grid scrolled or sorted; the grid shows what it had.
    void failed(const QString &text);

private:
    /// What a listed cell shows for `role`, from the row's value.
    QVariant cell(int column, const QVariant &value, int role) const;
    const db::Row *row(int index) const;
    void mapFields(const db::Columns &columns);
    void reset(db::Connection *connection, std::unique_ptr<db::Cursor> cursor, std::shared_ptr<KeyedRows> keyed,
               std::vector<db::Row> rows);

    std::vector<ResultColumn> columns_;
    std::vector<int> fieldIndex_; // column -> index in the row
    db::Connection *connection_ = nullptr;
    ResultsQuery query_;
    std::unique_ptr<db::Cursor> cursor_;
    std::vector<db::Row> rows_; // fetched from the cursor
    std::shared_ptr<KeyedRows> keyed_;
    // The stretches of a keyed listing read lately, most recent first.
    mutable std::list<std::pair<int, std::vector<db::Row>>> stretches_;
    int firstBatch_ = kFirstBatch;
    QString sortField_;
    bool descending_ = false;
};

} // namespace tal
