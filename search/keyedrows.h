#pragma once
// The rows of a listing known by their keys, in the order listed: any stretch of them is read
// when it is needed (a screenful, a printed page), so a million rows never sit in memory; only
// their keys do.

#include "resultsquery.h"

#include "data/db/fbclient.h"

#include <vector>

namespace tal {

/// What the key pass gives: every key in the order listed, and the sum of the values.
struct ListingKeys {
    std::vector<qint32> keys;
    double total = 0;
    bool anyValue = false; ///< whether any row had a value (else the total is no value at all)
};

/// Runs `query.keysSql` in the ordering given and reads every key and value.  Throws DbError.
ListingKeys readKeys(db::Connection &connection, const ResultsQuery &query, const QString &sortField = {},
                     bool descending = false);

class KeyedRows {
public:
    KeyedRows(db::Connection &connection, ResultsQuery query, std::vector<qint32> keys);

    int size() const { return int(keys_.size()); }
    qint32 key(int row) const { return keys_[size_t(row)]; }
    /// The rows `first` to `first + n - 1` (as far as there are rows), in the order listed; a row
    /// deleted since shows its key alone. Throws DbError.
    std::vector<db::Row> read(int first, int n);
    /// The columns of the rows read (empty until the first read).
    const db::Columns &columns() const { return *columns_; }
    /// Rows read by one statement at most.
    static constexpr int kMaxRead = 200;

private:
    db::Connection &connection_;
    ResultsQuery query_;
    std::vector<qint32> keys_;
    std::shared_ptr<const db::Columns> columns_ = std::make_shared<db::Columns>();
    int keyColumn_ = -1;
};

} // namespace tal
