#pragma once
// Every statement on the user accounts (`utilizador`) besides the users page's own reading of
// them: the login check, the rights as they are stored now, the passwords, and the rule that some
// user always keeps all three rights.

#include "data/auth/session.h"
#include "data/db/fbclient.h"

#include <optional>

namespace tal {

class Accounts {
public:
    explicit Accounts(db::Connection &connection) : connection_(connection) {}

    enum class Login {
        Accepted,      ///< the session is that user's (or nobody's, while the catalogue has no account)
        WrongPassword, ///< the typed password does not open the account
        UnknownUser,   ///< no account has that key (none chosen, or deleted meanwhile)
    };
    /// Checks `typed` against the stored password of `userCode` and, when it opens the account,
    /// starts the session as that user. A plain-text password of an older catalogue becomes a hash
    /// at its first good login.
    Login logIn(const QVariant &userCode, const QString &typed);

    /// The rights `userCode` holds now: one read of that user's row by its key. A user who is no
    /// longer there holds none.
    AccessRights rightsOf(int userCode);
    /// Whether some user holds all three rights (nobody does in a catalogue without accounts, or
    /// one made before rights were enforced).
    bool hasAdministrator();
    /// How many users other than `except` (null: none excepted) hold all three rights.
    int administratorsBesides(const QVariant &except);

    /// Writes a user row (`sql`, an insert or update of `utilizador`) unless that leaves no user with
    /// all three rights. The write and the check run in one transaction holding the table: two
    /// administrators taking each other's rights at the same moment cannot both count on the
    /// other. Nothing written: nullopt.
    std::optional<db::ExecResult> saveKeepingAdministrator(const QString &sql, const QVariantList &params);
    /// Deletes the user `userCode` (`sql`) unless it is the last with all three rights while other
    /// users remain; the same transaction rule. Nothing deleted: nullopt.
    std::optional<db::ExecResult> removeKeepingAdministrator(const QVariant &userCode, const QString &sql,
                                                             const QVariantList &params);
    /// Stores `stored` (a hash, or empty for no password) as the password of `userCode` where it is
    /// still `previous`; writes nothing else. 0 rows when it changed meanwhile or the user is gone.
    db::ExecResult writePassword(const QVariant &userCode, const QString &stored, const QVariant &previous);

private:
    db::Connection &connection_;
};

/// The logged-in user's rights as the catalogue holds them now: read again at every call once a
/// login has started the session (nobody, logged in while there was no account, holds all three
/// only while no user does); as set otherwise. Kept in session().rights too.
AccessRights currentRights(db::Connection &connection);

} // namespace tal
