#pragma once

#include "data/db/execresult.h"
#include "data/db/resultset.h"

namespace Firebird {
class ITransaction;
} // namespace Firebird

namespace tal::db {

class Attachment;
class CallGuard;

/// One write transaction held open across several statements (Connection::inTransaction).
class Transaction {
public:
    /// Reads every row (or the first `maxRows`) of a select, inside this transaction.
    ResultSet query(const QString &sql, const QVariantList &params = {}, int maxRows = -1);
    /// Runs a data-changing statement inside this transaction (committed with it).
    ExecResult execute(const QString &sql, const QVariantList &params = {});

private:
    friend class Connection;
    /// Each statement is a call through `guard`, nested in the call that runs the transaction.
    Transaction(CallGuard &guard, Attachment &attachment, Firebird::ITransaction *transaction)
        : guard_(guard), attachment_(attachment), transaction_(transaction)
    {
    }
    CallGuard &guard_;
    Attachment &attachment_;
    Firebird::ITransaction *transaction_;
};

} // namespace tal::db
