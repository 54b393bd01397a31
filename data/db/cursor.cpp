/*
 * Wraps one prepared select and its result stream so that rows can be pulled in batches. The
 * constructor shares the attachment and its read transaction, prepares the statement and opens the
 * stream. Each fetch runs through the call guard and drops the stream at the first missing row,
 * which is what atEnd reports.
 */
#include "data/db/cursor.h"
#include "data/db/attachment.h"
#include "data/db/callguard.h"
#include "data/db/resultstream.h"

using namespace Firebird;

namespace tal::db {

struct Cursor::Impl {
    explicit Impl(CallGuard &guard) : guard(guard) {}
    CallGuard &guard;
    // The attachment and transaction stay valid (if dead) while the cursor lives.
    fb::Ref<IAttachment> attachment;
    fb::Ref<ITransaction> transaction;
    std::unique_ptr<ResultStream> rows; // null at the end
    std::shared_ptr<const Columns> columns;
};

Cursor::Cursor(CallGuard &guard, Attachment &attachment, const QString &sql, const QVariantList &params)
    : d(std::make_unique<Impl>(guard))
{
    d->attachment = fb::share(attachment.handle());
    d->transaction = fb::share(attachment.readTransaction());
    // Prepared for this cursor alone: one statement, one open cursor.
    auto statement = std::make_shared<const PreparedStatement>(attachment.handle(), d->transaction.get(), sql);
    d->rows = std::make_unique<ResultStream>(statement, d->transaction.get(), params);
    // The columns are taken once and shared, so columns() still works after the stream is dropped
    // at the end.
    d->columns = d->rows->columns();
}

Cursor::~Cursor() = default;

const Columns &Cursor::columns() const
{
    return *d->columns;
}

std::shared_ptr<const Columns> Cursor::sharedColumns() const
{
    return d->columns;
}

bool Cursor::atEnd() const
{
    return !d->rows;
}

std::vector<Row> Cursor::fetch(int n)
{
    std::vector<Row> rows;
    if (!d->rows)
        return rows;
    d->guard.run([&] {
        // An `n` of zero or less reads no row and returns an empty batch.
        while (int(rows.size()) < n) {
            std::optional<Row> row = d->rows->next();
            if (!row) {
                d->rows.reset(); // closes it
                break;
            }
            rows.push_back(std::move(*row));
        }
    });
    return rows;
}

} // namespace tal::db
