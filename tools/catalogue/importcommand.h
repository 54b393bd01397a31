#pragma once

#include <QStringList>

namespace tal::import {

/// talerium-catalogue import CATALOGUE FILE.csv --kind moedas|notas [--add-missing]: `arguments`
/// after the word "import". The file's rows become coins or banknotes, all or none, with the
/// columns found by their headings; descriptions the lookup lists lack are refused, listed, unless
/// --add-missing. Reports on standard output and error; returns the process's exit code (0 done,
/// 1 refused or failed, 2 wrong use).
int runImportCommand(const QStringList &arguments);

} // namespace tal::import
