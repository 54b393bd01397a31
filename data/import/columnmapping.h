#pragma once
// Which column of the file fills which field: guessed from the headings, changeable by the
// collector.

#include "data/import/importtarget.h"

#include <QStringList>

#include <vector>

namespace tal::import {

/// For each heading, the index of the field it fills among `target.fields`, -1 for none. A heading
/// matches a field's caption, label or alias with accents, case and punctuation ignored; each field
/// is filled by one column at most. Where several fields share a caption (the three currencies
/// named "Moeda"), a heading right after an amount's column goes to that amount's currency, any
/// other to the first such field still free.
std::vector<int> guessMapping(const QStringList &headings, const ImportTarget &target);

} // namespace tal::import
