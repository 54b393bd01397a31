#pragma once

#include <QStringList>

namespace tal::backup {

/// Whether `word` names one of the backup commands (backup, restore, check).
bool isCommand(const QString &word);

/// talerium-catalogue backup CATALOGUE FILE.fbk | restore FILE.fbk NEW-CATALOGUE | check CATALOGUE:
/// `arguments` without the program's name. Reports on standard output and error; returns the
/// process's exit code (0 done, 1 failed or problems found, 2 wrong use).
int runCommand(const QStringList &arguments);

} // namespace tal::backup
