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

    bool all() const { return insert && edit && remove; }
};

/// The session of this run: started by the login, read by every record bar.
struct Session {
    int userCode = 0; ///< COD_UTILIZADOR, 0 when nobody is logged in
    QString userName;
    /// The rights as last read. Everyone may do everything until a login says otherwise.
    AccessRights rights;
    /// Set by the login: the rights are the catalogue's, read again before each action that needs
    /// one (currentRights), so that a change made on another computer counts at once.
    bool fromCatalogue = false;
};

/// The session of the run. A program-wide value on purpose: one person is logged in for the whole
/// run, and every record bar and grid of every window obeys the same rights, so passing it to each
/// of them would only hand round the same object.
Session &session();

} // namespace tal

Q_DECLARE_METATYPE(tal::AccessRights)
