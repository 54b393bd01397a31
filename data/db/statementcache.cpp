/*
 * Keeps prepared statements by their exact text, so identical text reuses one statement.
 */
#include "data/db/statementcache.h"

namespace tal::db {

std::shared_ptr<const PreparedStatement> StatementCache::prepare(Firebird::IAttachment *att,
                                                                 Firebird::ITransaction *tra, const QString &sql)
{
    if (auto it = statements_.constFind(sql); it != statements_.constEnd())
        return *it;
    auto prepared = std::make_shared<const PreparedStatement>(att, tra, sql);
    // Once more than 200 are held, the next new text empties the hash and is then the only one
    // held.
    if (statements_.size() > kMaxHeld)
        statements_.clear();
    statements_.insert(sql, prepared);
    return prepared;
}

} // namespace tal::db
