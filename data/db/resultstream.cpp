/*
 * Streams a select row by row through one reused message buffer.
 */
#include "data/db/resultstream.h"

using namespace Firebird;

namespace tal::db {

ResultStream::ResultStream(std::shared_ptr<const PreparedStatement> statement, ITransaction *tra,
                           const QVariantList &params)
    : statement_(std::move(statement)), transaction_(tra), cursor_(statement_->openCursor(tra, params)),
      message_(statement_->layout()->messageLength())
{
}

ResultStream::~ResultStream()
{
    if (!cursor_)
        return;
    try {
        close();
    } catch (const FbException &) {
        // A failed close still drops the handle, so the destructor never throws.
        cursor_.reset();
    }
}

std::optional<Row> ResultStream::next()
{
    fb::Status st;
    // Any result other than a fetched row, such as the end of data, ends the stream.
    if (cursor_->fetchNext(&st, message_.data()) != IStatus::RESULT_OK)
        return std::nullopt;
    return statement_->layout()->read(message_.data(), statement_->attachment(), transaction_);
}

void ResultStream::close()
{
    fb::Status st;
    cursor_->close(&st);
    (void)cursor_.release(); // close() released it
}

} // namespace tal::db
