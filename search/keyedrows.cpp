/*
 * Reads a listing's keys once, then fetches any stretch of its rows by those keys. readKeys runs
 * the ordered key query, keeping column 0 of each row as a key and summing column 1 wherever it is
 * not null. KeyedRows holds the keys and reads each stretch in chunks of at most kMaxRead keys,
 * sent as an "in" list appended to its query, then puts the rows back in the keys' order.
 */
#include "keyedrows.h"

#include <QHash>

namespace tal {

namespace {

/// The key list of a read is padded to one of a few lengths, so that the server prepares few
/// different statements.
constexpr int kStep = 50;

} // namespace

ListingKeys readKeys(db::Connection &connection, const ResultsQuery &query, const QString &sortField, bool descending)
{
    ListingKeys out;
    connection.forEach(query.ordered(query.keysSql, sortField, descending), query.params,
                       [&](const db::Columns &, db::Row &&row) {
                           out.keys.push_back(row.value(0).toInt());
                           if (row.size() > 1 && !row[1].isNull()) {
                               out.total += row[1].toDouble();
                               out.anyValue = true;
                           }
                           return true;
                       });
    out.keys.shrink_to_fit();
    return out;
}

KeyedRows::KeyedRows(db::Connection &connection, ResultsQuery query, std::vector<qint32> keys)
    : connection_(connection), query_(std::move(query)), keys_(std::move(keys))
{
}

std::vector<db::Row> KeyedRows::read(int first, int n)
{
    std::vector<db::Row> out;
    // Clamps to the rows left: first 990, n 50 and size 1000 give n 10; a first past the end gives
    // 0.
    n = std::max(0, std::min(n, size() - first));
    for (int at = first; at < first + n; at += kMaxRead) {
        const int count = std::min(kMaxRead, first + n - at);
        // Rounds the placeholder count up to a multiple of kStep: 73 keys take 100 placeholders,
        // and the last 27 are bound to the chunk's last key, which only finds the same row again.
        const int padded = (count + kStep - 1) / kStep * kStep;
        QString sql = query_.sql + QStringLiteral("\nand ") + query_.key + QStringLiteral(" in (");
        QVariantList params = query_.params;
        for (int i = 0; i < padded; ++i) {
            sql += i ? QStringLiteral(",?") : QStringLiteral("?");
            params << keys_[size_t(at + std::min(i, count - 1))];
        }
        sql += QLatin1Char(')');
        const db::ResultSet found = connection_.query(sql, params);
        if (columns_->empty() && !found.columns->empty()) {
            columns_ = found.columns;
            keyColumn_ = found.indexOf(query_.keyField);
        }
        QHash<qint32, const db::Row *> byKey;
        for (const db::Row &row : found.rows)
            byKey.insert(row.value(keyColumn_).toInt(), &row);
        // Rows are taken in the keys' order, not the server's; a key not found yields a row with
        // only its key set.
        for (int i = at; i < at + count; ++i) {
            if (const db::Row *row = byKey.value(keys_[size_t(i)]))
                out.push_back(*row);
            else {
                db::Row gone(qsizetype(columns_->size()));
                if (keyColumn_ >= 0)
                    gone[keyColumn_] = keys_[size_t(i)];
                out.push_back(std::move(gone));
            }
        }
    }
    return out;
}

} // namespace tal
