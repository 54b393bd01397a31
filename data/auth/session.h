#pragma once
// Who is logged in, and what the record bars let that person do.

#include <QMetaType>
#include <QString>

namespace tal {

/// The three permission flags of a user account (1 set; 0 or null clear).
struct AccessRights {
    bool insert = true;
    bool edit = true;
    bool remove = true;
};

/// The session of this run: set once by the login, read by every record bar.
struct Session {
    int userCode = 0; ///< COD_UTILIZADOR, 0 when nobody is logged in
    QString userName;
    /// Everyone may do everything until the login says otherwise (and while no account exists).
    AccessRights rights;
};

/// The session of the run. A program-wide value on purpose: one person is logged in for the whole
/// run, and every record bar and grid of every window obeys the same rights, so passing it to each
/// of them would only hand round the same object.
Session &session();

} // namespace tal

Q_DECLARE_METATYPE(tal::AccessRights)
