#pragma once
// The Firebird client layer as the rest of the program uses it: one Connection, with what its
// calls give back and throw. Built over the client's object API (firebird/Interface.h), which no
// header here exposes. Values travel as QVariant: an invalid or null QVariant is SQL NULL; text
// columns without a character set are Windows-1252 on the wire (cp1252.h) and QString here.

#include "data/db/callguard.h"
#include "data/db/credentials.h"
#include "data/db/cursor.h"
#include "data/db/dberror.h"
#include "data/db/execresult.h"
#include "data/db/resultset.h"
#include "data/db/transaction.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

namespace tal::db {

class Attachment;

/// One attachment, opened on demand by the first statement that needs it and kept open.
/// Reads run in a long-lived read-only read-committed transaction; every write runs in a
/// short transaction of its own and is committed at once.
class Connection final : private CallGuard::Link {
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
    QString database_;
    Credentials credentials_;
    std::unique_ptr<Attachment> attachment_; // null until attached, and once lost
    CallGuard guard_{*this, runner};

    // CallGuard::Link
    void attach() override { connect(); }
    Firebird::IAttachment *attachment() const override;
    void drop() override;
    QString origin() const override { return database_; }
    void report(const DbError &error) override;
};

} // namespace tal::db
