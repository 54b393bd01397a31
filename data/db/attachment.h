#pragma once

#include "data/db/credentials.h"
#include "data/db/execresult.h"
#include "data/db/fbhandles.h"
#include "data/db/statementcache.h"

#include <QStringList>

#include <functional>
#include <memory>

namespace tal::db {

/// One attachment to a database: its long-lived read-only transaction, which every read runs in,
/// and the statements prepared on it. Everything it calls throws FbException as the client does.
class Attachment {
public:
    /// Attaches to `database`, a connection string in the system's own encoding.
    static std::unique_ptr<Attachment> open(const QString &database, const Credentials &credentials);
    /// Creates a new database file (SQL dialect 3, page size 8192, no default character set).
    static void create(const QString &path, const Credentials &credentials);

    explicit Attachment(Firebird::IAttachment *handle);
    /// Commits the reader and detaches; an attachment already lost is let go quietly.
    ~Attachment();
    Attachment(const Attachment &) = delete;
    Attachment &operator=(const Attachment &) = delete;

    Firebird::IAttachment *handle() const { return handle_.get(); }
    /// The read-only read-committed transaction that reads run in, started when first needed.
    Firebird::ITransaction *readTransaction();
    /// A write transaction of its own; the tables in `reserving` are held from the start.
    fb::Ref<Firebird::ITransaction> startWrite(const QStringList &reserving = {});

    /// The statement for `sql`, prepared once and kept.
    std::shared_ptr<const PreparedStatement> prepare(const QString &sql);
    /// Hands on the rows of a select inside `tra` while `onRow` returns true.
    void select(Firebird::ITransaction *tra, const QString &sql, const QVariantList &params,
                const std::function<bool(const Columns &, Row &&)> &onRow);
    /// Runs a statement inside `tra`.
    ExecResult run(Firebird::ITransaction *tra, const QString &sql, const QVariantList &params);
    /// Runs a statement that takes no parameters (DDL) inside `tra`, without preparing it to keep.
    void executeImmediate(Firebird::ITransaction *tra, const QString &sql);
    /// Forgets the prepared statements: the schema may have changed under them.
    void forgetStatements() { statements_.clear(); }

    /// Drops the database, which must have no other attachment; afterwards this holds nothing.
    void drop();

private:
    fb::Ref<Firebird::IAttachment> handle_;
    fb::Ref<Firebird::ITransaction> reader_;
    StatementCache statements_;
};

} // namespace tal::db
