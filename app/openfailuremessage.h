#pragma once
// What the collector reads when a catalogue copied from another computer does not open: what the
// file is, and the way through.

#include "data/db/openfailure.h"

#include <QString>

namespace tal {

/// The Portuguese message for `failure`, naming `iniFile` where the path is corrected; empty for
/// the failures told elsewhere (a missing file, any other error).
QString openFailureMessage(const db::OpenFailure &failure, const QString &iniFile);

/// The Firebird version that writes files of on-disk structure `structure`.`minor`.
QString firebirdVersionOf(int structure, int minor);

} // namespace tal
