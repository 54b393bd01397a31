#pragma once
// A thin RAII layer over the Firebird client's object API (firebird/Interface.h).
// Values travel as QVariant: an invalid or null QVariant is SQL NULL; text columns
// without a character set are Windows-1252 on the wire and QString here.

#include "data/db/credentials.h"
#include "data/db/dberror.h"
#include "data/db/execresult.h"
#include "data/db/resultset.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVariant>

#include <atomic>
#include <functional>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

namespace Firebird {
class IAttachment;
class ITransaction;
class IStatement;
} // namespace Firebird

namespace tal::db {

class Connection;

/// One write transaction held open across several statements (Connection::inTransaction).
class Transaction {
public:
    /// Reads every row (or the first `maxRows`) of a select, inside this transaction.
    ResultSet query(const QString &sql, const QVariantList &params = {}, int maxRows = -1);
    /// Runs a data-changing statement inside this transaction (committed with it).
    ExecResult execute(const QString &sql, const QVariantList &params = {});

private:
    friend class Connection;
    Transaction(Connection &connection, Firebird::ITransaction *transaction)
        : connection_(connection), transaction_(transaction)
    {
    }
    Connection &connection_;
    Firebird::ITransaction *transaction_;
};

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
    struct Impl;
    explicit Cursor(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> d;
};

/// One attachment, opened on demand by the first statement that needs it and kept open.
/// Reads run in a long-lived read-only read-committed transaction; every write runs in a
/// short transaction of its own and is committed at once.
class Connection {
public:
    Connection();
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    void setDatabase(const QString &database) { database_ = database; }
    const QString &database() const { return database_; }
    void setCredentials(Credentials c) { credentials_ = std::move(c); }

    /// Runs before every attempt to attach; may change the database or throw to stop the attempt.
    std::function<void(Connection &)> beforeConnect;
    /// Sees every error the client reports on this connection, before it is thrown.
    std::function<void(const DbError &)> onError;

    /// Runs every outermost call's work with the server (attach, statements, a whole write
    /// transaction); it must run `work` once and rethrow what it throws. Unset, the work runs at
    /// once on the calling thread. The program moves it to a worker thread so that the window can
    /// show a wait box (serverwait.h); the hooks above always run on the calling thread.
    std::function<void(const std::function<void()> &work)> runner;
    /// Asks the server to stop the call in progress; callable from any thread while the call runs.
    /// `force` drops the connection's socket on this side (a server that answers nothing). The
    /// call then fails with an error whose isCancelled() is true, and no work is repeated.
    void cancelOperation(bool force = false);

    bool isConnected() const;
    void connect(); ///< attaches now unless attached; throws DbError
    void disconnect();

    /// Reads every row (or the first `maxRows`) of a select.
    ResultSet query(const QString &sql, const QVariantList &params = {}, int maxRows = -1);
    /// Streams the rows of a select, one callback a row; the callback returns false to stop.
    void forEach(const QString &sql, const QVariantList &params,
                 const std::function<bool(const Columns &, Row &&)> &onRow);
    /// Opens a select for fetching in batches; the cursor must not outlive the connection.
    std::unique_ptr<Cursor> openCursor(const QString &sql, const QVariantList &params = {});
    /// First column of the first row, or a null QVariant.
    QVariant scalar(const QString &sql, const QVariantList &params = {});
    /// Runs a data-changing statement in its own transaction and commits it.
    ExecResult execute(const QString &sql, const QVariantList &params = {});
    /// Runs `work` in one write transaction, committed when it returns and rolled back when it
    /// throws. The tables named in `reserving` (as the catalogue stores their names) are held for
    /// protected write from the start: another transaction that reserves or writes them waits
    /// until this one ends, so a check and the write it allows cannot be overtaken.
    void inTransaction(const QStringList &reserving, const std::function<void(Transaction &)> &work);
    /// Runs a DDL or other statement that takes no parameters, committed at once.
    void executeImmediate(const QString &sql);

    /// Creates a new database file (SQL dialect 3, page size 8192, no default character set).
    static void createDatabase(const QString &path, const Credentials &credentials);
    /// Drops a database: the attachment must be the only one.
    void dropDatabase();

private:
    friend class Transaction;
    friend class Cursor;
    struct Impl;
    std::unique_ptr<Impl> d;
    QString database_;
    Credentials credentials_;

    [[noreturn]] void fail(DbError error, bool duringAttach = false);
    /// Calls nest (a write transaction runs statements): a lost attachment is dropped only when
    /// the outermost call has let go of its handles.
    int depth_ = 0;
    bool lost_ = false;
    bool progress_ = false;
    std::atomic<Firebird::IAttachment *> busy_{nullptr}; // the attachment of the call in progress
    std::atomic<bool> cancelled_{false};
    std::atomic<bool> running_{false}; // a call is in the runner
    std::thread::id caller_;           // the thread that waits for it, which must not come in again
    void runWork(const std::function<void()> &work);
    void refuseReentry() const;
    template <typename F> auto guarded(F &&body) -> decltype(body());
};

} // namespace tal::db
