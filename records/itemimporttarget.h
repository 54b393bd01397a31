#pragma once
// What a spreadsheet's rows fill on the coin or banknote form: the item's fields as its screen
// shows them, and the acquisition history's columns, one history row per spreadsheet row. Qt Core
// only, for the form's import dialog and for the catalogue command alike.

#include "data/import/importtarget.h"
#include "records/itemkind.h"

namespace tal {

import::ImportTarget importTargetOf(const ItemKind &kind);

} // namespace tal
