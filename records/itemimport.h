#pragma once
// "Importar…" on the coin and banknote forms: a spreadsheet's rows become items of the form's
// kind, checked and shown in the import dialog first, then all written or none.

namespace tal {

namespace db {
class Connection;
}

class ItemForm;

/// Asks for the file, checks it, shows the import dialog and, once rows were written, reads the
/// form's lists and items again and shows the last one imported. Refused while the form is
/// editing, and without the right to insert.
void importInto(ItemForm &form, db::Connection &connection);

} // namespace tal
