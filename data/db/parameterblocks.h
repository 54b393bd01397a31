#pragma once
// The parameter blocks the client reads when it attaches, creates a database or starts a transaction.

#include "data/db/credentials.h"

#include <QByteArray>
#include <QStringList>

namespace tal::db {

class ParameterBlocks {
public:
    /// Attaching (or creating, page size 8192) in SQL dialect 3 with forced writes, giving up on a
    /// server that does not answer after a while.
    static QByteArray database(const Credentials &credentials, bool create);
    /// Read-only, read committed, never waiting for a lock: the reader every select runs in.
    static QByteArray readTransaction();
    /// Read committed, waiting briefly for a row another user holds; the tables in `reserving` are
    /// held for protected write from the start.
    static QByteArray writeTransaction(const QStringList &reserving);

private:
    static QByteArray transaction(bool readOnly, const QStringList &reserving);
};

} // namespace tal::db
