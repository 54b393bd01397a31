/*
 * Holds a results grid's rows from one of two sources. A plain listing keeps its cursor open and
 * grows rows_ by kBatch in fetchMore; a keyed listing knows its row count from the start and reads
 * stretches of kBatch rows through KeyedRows, keeping the latest kStretchesKept in stretches_.
 * open and openKeyed close first, read the first rows and map the columns, then swap everything in
 * through reset. sort reopens the same query in the new ordering; streamRows reads the listing
 * afresh, leaving the rows shown alone.
 */
#include "resultsmodel.h"

#include "data/db/valuetext.h"

#include <QTimer>

namespace tal {

namespace {

/// Stretches of a keyed listing kept for scrolling back: a few screens' worth.
constexpr size_t kStretchesKept = 16;

} // namespace

ResultsModel::ResultsModel(std::vector<ResultColumn> columns, QObject *parent)
    : QAbstractTableModel(parent), columns_(std::move(columns))
{
}

// Each result column gets the index of the cursor column of the same name, compared without case;
// the last match wins, and -1 later shows as an empty cell.
void ResultsModel::mapFields(const db::Columns &columns)
{
    fieldIndex_.clear();
    for (const ResultColumn &c : columns_) {
        int at = -1;
        for (size_t i = 0; i < columns.size(); ++i)
            if (columns[i].name.compare(c.field, Qt::CaseInsensitive) == 0)
                at = int(i);
        fieldIndex_.push_back(at);
    }
}

// Every member changes between beginResetModel and endResetModel, so views see the old listing or
// the new, never a mix.
void ResultsModel::reset(db::Connection *connection, std::unique_ptr<db::Cursor> cursor,
                         std::shared_ptr<KeyedRows> keyed, std::vector<db::Row> rows)
{
    beginResetModel();
    connection_ = connection;
    cursor_ = std::move(cursor);
    keyed_ = std::move(keyed);
    rows_ = std::move(rows);
    rows_.shrink_to_fit();
    stretches_.clear();
    endResetModel();
}

// close() runs first, so a throw from openCursor or fetch leaves the grid empty; query_ changes
// only once both have succeeded.
void ResultsModel::open(db::Connection &connection, const ResultsQuery &query)
{
    close();
    std::unique_ptr<db::Cursor> cursor =
        connection.openCursor(query.ordered(query.sql, sortField_, descending_), query.params);
    std::vector<db::Row> first = cursor->fetch(firstBatch_);
    mapFields(cursor->columns());
    query_ = query;
    reset(&connection, std::move(cursor), nullptr, std::move(first));
}

void ResultsModel::openKeyed(db::Connection &connection, const ResultsQuery &query, std::vector<qint32> keys)
{
    close();
    auto keyed = std::make_shared<KeyedRows>(connection, query, std::move(keys));
    std::vector<db::Row> first = keyed->read(0, std::max(firstBatch_, kBatch));
    mapFields(keyed->columns());
    query_ = query;
    reset(&connection, nullptr, keyed, {});
    // Added after reset, which clears stretches_; it holds at least kBatch rows.
    stretches_.emplace_front(0, std::move(first));
}

void ResultsModel::close()
{
    reset(nullptr, nullptr, nullptr, {});
}

const db::Row *ResultsModel::row(int index) const
{
    if (!keyed_)
        return index >= 0 && index < int(rows_.size()) ? &rows_[size_t(index)] : nullptr;
    if (index < 0 || index >= keyed_->size())
        return nullptr;
    // Keyed rows sit in stretches starting at multiples of kBatch: row 437 is row 37 of the
    // stretch at 400. A stretch found moves to the front; one not found is read and put in front,
    // the oldest dropped past 16, so at most 16 × 200 rows are held.
    const int start = index / kBatch * kBatch;
    for (auto it = stretches_.begin(); it != stretches_.end(); ++it)
        if (it->first == start) {
            stretches_.splice(stretches_.begin(), stretches_, it);
            const std::vector<db::Row> &rows = stretches_.front().second;
            return index - start < int(rows.size()) ? &rows[size_t(index - start)] : nullptr;
        }
    // The flag is function-static, shared by every ResultsModel.
    static bool reading = false; // a paint that a wait box interrupts must not read again
    if (reading)
        return nullptr;
    reading = true;
    std::vector<db::Row> rows;
    try {
        rows = keyed_->read(start, kBatch);
    } catch (const db::DbError &e) {
        reading = false;
        // told once the paint is over
        auto *self = const_cast<ResultsModel *>(this);
        QTimer::singleShot(0, self, [self, text = e.text()] { emit self->failed(text); });
        return nullptr;
    }
    reading = false;
    stretches_.emplace_front(start, std::move(rows));
    if (stretches_.size() > kStretchesKept)
        stretches_.pop_back();
    const std::vector<db::Row> &kept = stretches_.front().second;
    return index - start < int(kept.size()) ? &kept[size_t(index - start)] : nullptr;
}

QVariant ResultsModel::value(int index, const QString &field) const
{
    // The key of a keyed listing comes from its known keys, with no row read.
    if (keyed_ && field.compare(query_.keyField, Qt::CaseInsensitive) == 0)
        return index >= 0 && index < keyed_->size() ? QVariant(keyed_->key(index)) : QVariant();
    const db::Row *r = row(index);
    if (!r)
        return {};
    // Only fields among the result columns are found, through the first matching column that is
    // mapped.
    for (size_t c = 0; c < columns_.size(); ++c)
        if (columns_[c].field.compare(field, Qt::CaseInsensitive) == 0 && fieldIndex_[c] >= 0)
            return r->value(fieldIndex_[c]);
    return {};
}

void ResultsModel::setHeaderCaption(int column, const QString &caption)
{
    columns_[size_t(column)].caption = caption;
    emit headerDataChanged(Qt::Horizontal, column, column);
}

bool ResultsModel::sortable(int column) const
{
    // sortKeys is looked up by the field in upper case, so its names must be upper case to match.
    return column >= 0 && column < int(columns_.size()) &&
           !query_.sortKeys.value(columns_[size_t(column)].field.toUpper()).isEmpty();
}

int ResultsModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    // A keyed listing counts every row at once; a plain one only those fetched so far.
    return keyed_ ? keyed_->size() : int(rows_.size());
}

int ResultsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(columns_.size());
}

QVariant ResultsModel::cell(int column, const QVariant &v, int role) const
{
    const ResultColumn &c = columns_[size_t(column)];
    switch (role) {
    case Qt::DisplayRole:
        if (v.isNull())
            return QString();
        return c.money ? formatMoney(v.toDouble()) : v.toString();
    case Qt::EditRole:
        return v;
    case Qt::TextAlignmentRole:
        return c.money || c.minDigits ? QVariant(int(Qt::AlignRight | Qt::AlignVCenter)) : QVariant();
    default:
        return {};
    }
}

QVariant ResultsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    // Other roles return before row(), and alignment needs no row, so neither starts a keyed read.
    if (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::TextAlignmentRole)
        return {};
    if (role == Qt::TextAlignmentRole)
        return cell(index.column(), {}, role);
    const int f = fieldIndex_[size_t(index.column())];
    const db::Row *r = row(index.row());
    return cell(index.column(), r && f >= 0 ? r->value(f) : QVariant(), role);
}

QVariant ResultsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return {};
    const ResultColumn &c = columns_[size_t(section)];
    if (role == Qt::DisplayRole)
        return c.caption;
    if (role == Qt::TextAlignmentRole)
        return int((c.centredHeader ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter);
    return {};
}

bool ResultsModel::canFetchMore(const QModelIndex &parent) const
{
    // Only a plain listing with a cursor not at its end fetches more; a keyed one already counts
    // every row.
    return !parent.isValid() && cursor_ && !cursor_->atEnd();
}

void ResultsModel::fetchMore(const QModelIndex &parent)
{
    if (!canFetchMore(parent))
        return;
    std::vector<db::Row> more;
    try {
        more = cursor_->fetch(kBatch);
    } catch (const db::DbError &e) {
        cursor_.reset(); // a broken cursor ends the list where it stands, and says why
        emit failed(e.text());
        return;
    }
    if (more.empty())
        return;
    beginInsertRows({}, int(rows_.size()), int(rows_.size() + more.size()) - 1);
    for (db::Row &r : more)
        rows_.push_back(std::move(r));
    endInsertRows();
}

void ResultsModel::sort(int column, Qt::SortOrder order)
{
    // A column without a sort key clears the ordering, and descending holds only with a field;
    // when neither changes, nothing is read again.
    const QString field = sortable(column) ? columns_[size_t(column)].field : QString();
    const bool descending = !field.isEmpty() && order == Qt::DescendingOrder;
    if (field == sortField_ && descending == descending_)
        return;
    sortField_ = field;
    descending_ = descending;
    if (!connection_)
        return; // the next listing comes in this order
    // Taken before open(), whose close() sets connection_ to null.
    db::Connection &connection = *connection_;
    const ResultsQuery query = query_;
    try {
        open(connection, query);
    } catch (const db::DbError &e) {
        close();
        emit failed(e.text());
    }
}

void ResultsModel::streamRows(const std::function<void(const RowCells &)> &onRow) const
{
    if (!connection_)
        return;
    RowCells cells;
    // cells is reused for each row, both vectors cleared first.
    const auto emitRow = [&](const db::Row &r) {
        cells.values.clear();
        cells.texts.clear();
        for (size_t c = 0; c < columns_.size(); ++c) {
            const QVariant v = fieldIndex_[c] >= 0 ? r.value(fieldIndex_[c]) : QVariant();
            cells.values.push_back(v);
            cells.texts.push_back(cell(int(c), v, Qt::DisplayRole).toString());
        }
        onRow(cells);
    };
    if (keyed_) {
        for (int at = 0; at < keyed_->size(); at += KeyedRows::kMaxRead)
            for (const db::Row &r : keyed_->read(at, KeyedRows::kMaxRead))
                emitRow(r);
        return;
    }
    // A plain listing runs its query again in the shown ordering; returning true goes on to the
    // next row.
    connection_->forEach(query_.ordered(query_.sql, sortField_, descending_), query_.params,
                         [&](const db::Columns &, db::Row &&r) {
                             emitRow(r);
                             return true;
                         });
}

} // namespace tal
