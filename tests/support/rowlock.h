#pragma once
// Another collector's program in the middle of a save: a row updated in a transaction that is
// left open, so that the row stays locked until the lock is dropped.

#include "data/db/fbclient.h"

#include <memory>

namespace tal::test {

class RowLock {
public:
    /// Attaches to `database` on its own and runs `update` (with `params`) without committing.
    RowLock(const QString &database, const QString &update, const QVariantList &params);
    ~RowLock(); ///< rolls back and detaches

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace tal::test
