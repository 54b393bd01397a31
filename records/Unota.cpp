#include "Unota.h"

namespace tal {

TFnota::TFnota(db::Connection &connection, QWidget *parent) : ItemForm(banknoteKind(), connection, parent) {}

} // namespace tal
