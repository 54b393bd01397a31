#pragma once

#include "data/db/preparedstatement.h"

#include <QHash>

namespace tal::db {

/// The statements an attachment has prepared, by their text, so that a form's statements are
/// prepared once however often they run.
class StatementCache {
public:
    /// The statement for `sql` on `att`, prepared inside `tra` when not yet held; throws FbException.
    std::shared_ptr<const PreparedStatement> prepare(Firebird::IAttachment *att, Firebird::ITransaction *tra,
                                                     const QString &sql);
    /// Forgets every statement (the schema may have changed under them, or the attachment goes).
    void clear() { statements_.clear(); }

private:
    /// Held at most; beyond it the cache starts again (statements built from criteria vary).
    static constexpr qsizetype kMaxHeld = 200;
    QHash<QString, std::shared_ptr<const PreparedStatement>> statements_;
};

} // namespace tal::db
