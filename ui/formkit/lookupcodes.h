#pragma once
// Code columns hold the ID of a lookup row, as an integer or, in some columns, as decimal text.
// Every editor and grid reads and writes them through here.

#include "data/db/dataset.h"

#include <optional>

class QComboBox;

namespace tal {

/// The ID a code column holds, or nothing (null, empty or not a number).
std::optional<int> lookupCodeOf(const QVariant &stored);
/// What to store for lookup ID `id` in `column`: decimal text in a text column, else the integer.
QVariant lookupCode(const QVariant &id, const db::Column *column);
/// The DESCRICAO of the lookup row with the code `stored`; empty when the list has none.
QString lookupText(const Dataset &lookup, const QVariant &stored);
/// The index of the item of `box` (items carrying IDs) for the code `stored`; -1 when none.
int lookupRow(const QComboBox &box, const QVariant &stored);

} // namespace tal
