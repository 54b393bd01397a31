#pragma once
// Every error the Firebird client reports, as the rest of the program sees it.

#include <QList>
#include <QString>

#include <stdexcept>

namespace Firebird {
class IStatus;
} // namespace Firebird

namespace tal::db {

/// isc_io_error: the server could not open, read or write the database file.
constexpr int kIscIoError = 335544344;
/// isc_unique_key_violation, isc_no_dup: a unique index or key refused the row.
constexpr int kIscUniqueKeyViolation = 335544665;
constexpr int kIscNoDup = 335544349;
/// isc_cancelled: the operation was cancelled.
constexpr int kIscCancelled = 335544794;
// (The values are checked against ibase.h in dberror.cpp.)

/// Any error the client library reports: the first engine code, the SQLSTATE and the full text.
class DbError : public std::runtime_error {
public:
    DbError(int code, QString sqlState, QString text, QList<int> codes = {}, int osError = 0);
    /// The error a failed call left in `status`: every engine code, the OS error, the client's text.
    static DbError fromStatus(Firebird::IStatus *status);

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

} // namespace tal::db
