/*
 * Runs each statement as a call through the guard, inside the held transaction.
 */
#include "data/db/transaction.h"
#include "data/db/attachment.h"
#include "data/db/callguard.h"

namespace tal::db {

ResultSet Transaction::query(const QString &sql, const QVariantList &params, int maxRows)
{
    ResultSet result;
    guard_.run([&] {
        attachment_.select(transaction_, sql, params, [&](const Columns &columns, Row &&row) {
            // Every fetched row reports progress to the guard. take's false answer stops the
            // select at maxRows.
            guard_.madeProgress();
            return result.take(columns, std::move(row), maxRows);
        });
    });
    return result;
}

ExecResult Transaction::execute(const QString &sql, const QVariantList &params)
{
    return guard_.run([&] { return attachment_.run(transaction_, sql, params); });
}

} // namespace tal::db
