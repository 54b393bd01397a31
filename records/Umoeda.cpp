#include "Umoeda.h"

namespace tal {

TFmoeda::TFmoeda(db::Connection &connection, QWidget *parent) : ItemForm(coinKind(), connection, parent) {}

} // namespace tal
