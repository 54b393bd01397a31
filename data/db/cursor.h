#pragma once

#include "data/db/columns.h"

#include <memory>

namespace tal::db {

class Attachment;
class CallGuard;

/// An open select whose rows come a batch at a time (a grid fetching as it scrolls, a printout
/// drawing page by page): a large result is never held whole.
class Cursor {
public:
    ~Cursor();
    Cursor(const Cursor &) = delete;
    Cursor &operator=(const Cursor &) = delete;
    const Columns &columns() const;
    std::shared_ptr<const Columns> sharedColumns() const;
    /// Up to `n` further rows; fewer at the end, after which atEnd() is true. Throws DbError.
    std::vector<Row> fetch(int n);
    bool atEnd() const;

private:
    friend class Connection;
    /// Opens the select inside the attachment's reader; each fetch is a call through `guard`.
    Cursor(CallGuard &guard, Attachment &attachment, const QString &sql, const QVariantList &params);
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace tal::db
