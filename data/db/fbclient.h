#pragma once
// A thin RAII layer over the Firebird client's object API (firebird/Interface.h).
// Values travel as QVariant: an invalid or null QVariant is SQL NULL; text columns
// without a character set are Windows-1252 on the wire and QString here.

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

/// isc_io_error: the server could not open, read or write the database file.
constexpr int kIscIoError = 335544344;
/// isc_unique_key_violation, isc_no_dup: a unique index or key refused the row.
constexpr int kIscUniqueKeyViolation = 335544665;
constexpr int kIscNoDup = 335544349;
/// isc_cancelled: the operation was cancelled.
constexpr int kIscCancelled = 335544794;
// (The values are checked against ibase.h where the client layer includes it.)

/// Any error the client library reports: the first engine code, the SQLSTATE and the full text.
class DbError : public std::runtime_error {
public:
    DbError(int code, QString sqlState, QString text, QList<int> codes = {}, int osError = 0);
    int code() const { return code_; }
    const QString &sqlState() const { return sqlState_; }
    const QString &text() const { return text_; }
    /// True when any code of the status vector is `code` (not only the first).
    bool hasCode(int code) const { return codes_.contains(code); }
    /// The operating system's error number that the engine passed on (errno), or 0.
    int osError() const { return osError_; }
    /// The numbers the engine gave with its codes, in order (for an older file structure: the
    /// structure found, its minor version, the one supported and its minor version).
    const QList<int> &numbers() const { return numbers_; }
    void setNumbers(QList<int> numbers) { numbers_ = std::move(numbers); }
    /// The catalogue file does not exist (an open that failed with "not found").
    bool isNotFound() const;

    /// The attachment is gone (the server stopped, was shut down or the network broke while the
    /// connection was open): the connection dropped it and the next action attaches again.
    bool isLostConnection() const;
    /// An attempt to attach found no server to talk to (down, refused, unknown host, no network).
    bool isUnreachable() const;
    /// The server refused the account or its password.
    bool isLoginRefused() const;
    /// The operation was cancelled while the server was still working on it.
    bool isCancelled() const;
    /// Marks the error as the end of a call the user cancelled.
    void markCancelled()
    {
        if (!codes_.contains(kIscCancelled))
            codes_.prepend(kIscCancelled);
    }

    /// The connection string of the connection that reported the error ("host:path" or a path).
    const QString &database() const { return database_; }
    /// Whether the error ended an attempt to attach (rather than an operation on an attachment).
    bool duringAttach() const { return duringAttach_; }
    void setOrigin(QString database, bool duringAttach)
    {
        database_ = std::move(database);
        duringAttach_ = duringAttach;
    }

private:
    QList<int> codes_;
    QList<int> numbers_;
    int osError_ = 0;
    QString database_;
    bool duringAttach_ = false;
    int code_;
    QString sqlState_;
    QString text_;
};

enum class ColumnType { Integer, BigInt, Double, Date, Time, Timestamp, Text, TextBlob, Blob, Boolean, Other };

struct Column {
    QString name; ///< alias, upper case as the server keeps it
    ColumnType type = ColumnType::Other;
    int length = 0; ///< characters for text columns, 0 otherwise
    bool nullable = true;
};

using Columns = std::vector<Column>;
using Row = QVariantList;

/// Rows read whole by one statement.
struct ResultSet {
    std::shared_ptr<const Columns> columns = std::make_shared<Columns>();
    std::vector<Row> rows;

    int indexOf(const QString &name) const; ///< case-insensitive; -1 when absent
    int size() const { return int(rows.size()); }
    bool empty() const { return rows.empty(); }
};

/// Result of a data-changing statement: the rows it touched and its RETURNING values.
struct ExecResult {
    qint64 affected = 0;
    Row returning;
};

/// Windows-1252 <-> Unicode for text the server stores without a character set. Every byte has a
/// character (the five that Windows-1252 leaves undefined map to the C1 controls), so text read
/// is written back unchanged.
QString decodeCp1252(const char *data, int size);
/// Throws DbError for a character Windows-1252 cannot hold: nothing is ever stored as '?'.
QByteArray encodeCp1252(const QString &text);
/// The distinct characters of `text` that Windows-1252 cannot hold (empty when all can).
QString unrepresentableCp1252(const QString &text);
/// The longest text the program writes into a text blob (notes), in characters.
constexpr qsizetype kMaxTextBlobLength = 1024 * 1024;

/// Connection-string settings, kept apart from the code: the password never appears in logs or boxes.
struct Credentials {
    QString user;
    QString password;
    /// ISC_USER and ISC_PASSWORD as every Firebird client reads them, else SYSDBA / masterkey.
    static Credentials fromEnvironment();
};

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
