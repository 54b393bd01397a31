#pragma once

#include "data/db/fbhandles.h"
#include "data/db/preparedstatement.h"

#include <optional>

namespace tal::db {

/// The rows of an open select, one message at a time.
class ResultStream {
public:
    /// Opens `statement` with `params` inside `tra`; throws DbError or FbException.
    ResultStream(std::shared_ptr<const PreparedStatement> statement, Firebird::ITransaction *tra,
                 const QVariantList &params);
    /// Closes the cursor quietly when it is still open (a dead attachment has nothing to close).
    ~ResultStream();
    ResultStream(const ResultStream &) = delete;
    ResultStream &operator=(const ResultStream &) = delete;

    std::shared_ptr<const Columns> columns() const { return statement_->layout()->columns(); }
    /// The next row, or nothing at the end. Throws FbException.
    std::optional<Row> next();
    /// Closes the cursor on the server. Throws FbException.
    void close();

private:
    std::shared_ptr<const PreparedStatement> statement_;
    Firebird::ITransaction *transaction_;
    fb::Ref<Firebird::IResultSet> cursor_;
    std::vector<unsigned char> message_;
};

} // namespace tal::db
