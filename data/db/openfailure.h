#pragma once
// Why a catalogue could not be opened, told apart by the engine's codes and, for a file on this
// computer, by a look at the file itself: the ways a first start with a copied catalogue goes
// wrong (a file of an older Firebird, a copy that is not a database or is empty, a folder, a file
// this user may not read or write).

#include <QString>
#include <QStringList>

namespace tal::db {

class DbError;

struct OpenFailure {
    enum class Kind {
        Other,            ///< none of those below: the error speaks for itself
        NotFound,         ///< no file at the path
        OlderStructure,   ///< made by an older Firebird (on-disk structure below this engine's)
        NewerStructure,   ///< made by a newer Firebird
        NotADatabase,     ///< a file that is no Firebird database, or a copy cut short
        EmptyFile,        ///< a file of 0 bytes
        Directory,        ///< the path names a folder
        ReadOnly,         ///< the file may be read but not written
        NoReadPermission, ///< the file (or a folder on its way) may not be read
    };
    Kind kind = Kind::Other;
    /// The catalogue as the connection named it.
    QString database;
    /// For a structure of another version: the one found in the file and the one supported here.
    int foundStructure = 0;
    int foundMinor = 0;
    int supportedStructure = 0;
    /// The user owning the file, when it is not the user running the program.
    QString otherOwner;
    /// The file lies on a disk mounted read-only (a CD, a locked memory card).
    bool readOnlyDisk = false;
    /// For a folder: the catalogue files inside it (.fdb, .gdb), by name.
    QStringList catalogueFiles;

    /// Classifies an error that ended an attempt to attach; Kind::Other for any other error.
    static OpenFailure of(const DbError &error);
};

} // namespace tal::db
