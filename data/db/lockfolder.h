#pragma once
// Where the embedded Firebird engine keeps its lock files: /tmp/firebird, unless FIREBIRD_LOCK names
// another folder. When another account made /tmp/firebird first, this account cannot write there
// and every attachment to a local catalogue fails ("operating system directive access failed").
// Every Talerium program that opens catalogues chooses its folder through chooseLockFolder(), so
// that two of them on one catalogue file always share its locks.

#include <QString>

namespace tal::db {

/// When FIREBIRD_LOCK is not set and /tmp/firebird is there but this account cannot write in it,
/// sets FIREBIRD_LOCK to /tmp/firebird-USER, made for this account alone when missing. A folder of
/// that name that is not this account's own is not used (the engine then says why it cannot
/// attach). Call it first thing in main(): the engine reads the variable once, at its first use.
/// Returns the folder set, or an empty string when the engine's own choice stands.
QString chooseLockFolder();

} // namespace tal::db
