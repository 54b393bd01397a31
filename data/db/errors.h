#pragma once
// How an action that fails ends: a rule or a hook that has already told the user throws Abort;
// a value the catalogue cannot take throws a Warning; a row another user changed since it was read
// throws StaleRow, one they deleted RowDeleted; anything else reaches the standard error box
// (ui/formkit/guard.h), in Portuguese where the engine's code is one a collector meets.

#include <QString>

#include <functional>
#include <stdexcept>

namespace tal {

namespace db {
class DbError;
}

/// Stops the running action without any further message (the user has been told already).
struct Abort {};

/// Stops the running action with a warning box; the focus goes to the editor of `field` when the
/// window has one.
class Warning : public std::runtime_error {
public:
    Warning(QString text, QString field = {});
    const QString &text() const { return text_; }
    const QString &field() const { return field_; }

private:
    QString text_;
    QString field_;
};

/// A save that would overwrite what another user saved since the row was read. `reload` abandons
/// the edit and reads the row as it is now.
class StaleRow : public std::runtime_error {
public:
    explicit StaleRow(std::function<void()> reload);
    const std::function<void()> &reload() const { return reload_; }

private:
    std::function<void()> reload_;
};

/// A save of a row another user deleted since it was read: nothing was written, and the edit
/// stays on screen.
class RowDeleted : public std::runtime_error {
public:
    RowDeleted();
};

/// The text a collector sees for a database error: Portuguese, saying what to do, for the faults
/// one meets (another user holding the row, a full disk, a file in use, a missing permission, a
/// server that cannot be reached or was lost, naming its host and port, an account the server
/// refuses, a call cancelled while waiting); the engine's own text otherwise, or after the message
/// as its detail.
QString describe(const db::DbError &error);

} // namespace tal
