/*
 * Implements the two row sources. KeyedTable sends a "select first 1" per move, filtered and
 * ordered on the key column, and holds no rows. WholeResult reads its statement whole into rows_
 * and moves by index. It may keep one pending inserted row at the end, which count leaves out.
 * Both refresh columns_ on every read.
 */
#include "data/db/rowsource.h"

#include <algorithm>

namespace tal {

bool sameStoredValue(const QVariant &a, const QVariant &b)
{
    // Nulls are settled first, so a null never equals a non-null value, whatever QVariant's ==
    // would say.
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull();
    return a == b;
}

// --- KeyedTable ----------------------------------------------------------------------------

KeyedTable::KeyedTable(db::Connection &connection, QString table, QString key)
    : connection_(connection), table_(std::move(table)), key_(std::move(key))
{
}

// Table and key names come from the forms' own code, never from input: they may be spelt into
// the statement. Values always travel as parameters.
std::optional<RowPosition> KeyedTable::fetchOne(const QString &where, const QString &order, const QVariantList &params)
{
    QString sql = QStringLiteral("select first 1 * from ") + table_;
    if (!where.isEmpty())
        sql += QStringLiteral(" where ") + where;
    if (!order.isEmpty())
        sql += QStringLiteral(" order by ") + order;
    db::ResultSet r = connection_.query(sql, params, 1);
    // Columns are taken even when no row comes back, so an empty table still knows its columns.
    columns_ = r.columns;
    if (r.rows.empty())
        return std::nullopt;
    // The index stays -1 because a keyed source holds no rows.
    return RowPosition{std::move(r.rows.front())};
}

RowPosition KeyedTable::open()
{
    return fetchOne(QString(), key_, {}).value_or(RowPosition{});
}

std::optional<RowPosition> KeyedTable::end(bool last)
{
    return fetchOne(QString(), last ? key_ + QStringLiteral(" desc") : key_, {});
}

std::optional<RowPosition> KeyedTable::step(const QVariant &key, int, bool forward)
{
    // With no key there is no place to step from. The index is ignored: neighbours come from key
    // order alone.
    if (key.isNull())
        return std::nullopt;
    // The neighbouring key through the key's index (ascending or descending).
    return forward ? fetchOne(key_ + QStringLiteral(" > ?"), key_, {key})
                   : fetchOne(key_ + QStringLiteral(" < ?"), key_ + QStringLiteral(" desc"), {key});
}

std::optional<RowPosition> KeyedTable::find(const QVariant &key)
{
    return fetchOne(key_ + QStringLiteral(" = ?"), QString(), {key});
}

RowPosition KeyedTable::reread(const QVariant &key, int, bool orLast)
{
    std::optional<RowPosition> at = key.isNull() ? std::nullopt : find(key);
    if (!at)
        at = end(orLast);
    return at.value_or(RowPosition{});
}

RowPosition KeyedTable::afterDelete(const QVariant &key, int index)
{
    // The deleted key still works as a bound: the next greater key, else the previous one, else no
    // row.
    auto at = step(key, index, true);
    if (!at)
        at = step(key, index, false);
    return at.value_or(RowPosition{});
}

int KeyedTable::count() const
{
    // This counts in the database on every call, so it is exact but costs a query each time.
    return connection_.scalar(QStringLiteral("select count(*) from ") + table_).toInt();
}

// --- WholeResult ---------------------------------------------------------------------------

WholeResult::WholeResult(db::Connection &connection, QString sql, QVariantList params, QString key)
    : connection_(connection), sql_(std::move(sql)), params_(std::move(params)), key_(std::move(key))
{
}

void WholeResult::read()
{
    db::ResultSet r = connection_.query(sql_, params_);
    columns_ = r.columns;
    rows_ = std::move(r.rows);
    // A fresh read holds no pending row.
    pending_ = false;
}

int WholeResult::indexOfKey(const QVariant &key) const
{
    const auto k = std::find_if(columns_->begin(), columns_->end(),
                                [this](const db::Column &c) { return c.name.compare(key_, Qt::CaseInsensitive) == 0; });
    // When no column is named like the key, no row can match and find gives nothing.
    if (k == columns_->end())
        return -1;
    const int column = int(k - columns_->begin());
    for (size_t i = 0; i < rows_.size(); ++i)
        if (sameStoredValue(rows_[i][column], key))
            return int(i);
    return -1;
}

RowPosition WholeResult::open()
{
    read();
    return at(0).value_or(RowPosition{});
}

std::optional<RowPosition> WholeResult::at(int i) const
{
    if (i < 0 || i >= int(rows_.size()))
        return std::nullopt;
    return RowPosition{rows_[size_t(i)], i};
}

std::optional<RowPosition> WholeResult::end(bool last)
{
    return at(last ? int(rows_.size()) - 1 : 0);
}

std::optional<RowPosition> WholeResult::step(const QVariant &, int index, bool forward)
{
    return at(index + (forward ? 1 : -1));
}

std::optional<RowPosition> WholeResult::find(const QVariant &key)
{
    return at(indexOfKey(key));
}

RowPosition WholeResult::reread(const QVariant &key, int index, bool orLast)
{
    read();
    int to = key.isNull() ? -1 : indexOfKey(key);
    // Example: with 5 rows, index 7 and the key gone, orLast false clamps to 4. With no rows, to
    // stays -1 and the position is empty.
    if (to < 0 && !rows_.empty())
        to = orLast ? int(rows_.size()) - 1 : std::clamp(index, 0, int(rows_.size()) - 1);
    return at(to).value_or(RowPosition{});
}

RowPosition WholeResult::afterDelete(const QVariant &, int index)
{
    if (index >= 0 && index < int(rows_.size()))
        rows_.erase(rows_.begin() + index);
    // Example: with 3 rows, deleting index 2 leaves 2, and min(2, 1) stands on 1. Deleting the
    // only row gives -1, an empty position.
    return at(std::min(index, int(rows_.size()) - 1)).value_or(RowPosition{});
}

void WholeResult::show(int index, const db::Row &row)
{
    if (index >= 0 && index < int(rows_.size()))
        rows_[size_t(index)] = row;
}

int WholeResult::holdPending(const db::Row &row)
{
    rows_.push_back(row);
    // The flag lets dropPending remove this row, which holdPending appended last, and nothing
    // else.
    pending_ = true;
    return int(rows_.size()) - 1;
}

void WholeResult::dropPending()
{
    if (pending_)
        rows_.pop_back();
    pending_ = false;
}

void WholeResult::clear()
{
    rows_.clear();
    pending_ = false;
}

} // namespace tal
