/*
 * Both constructors build the shared item form over coinKind(); the shorter passes empty
 * ItemFormOpeners.
 */
#include "Umoeda.h"

namespace tal {

TFmoeda::TFmoeda(db::Connection &connection, QWidget *parent) : TFmoeda(connection, {}, parent) {}

TFmoeda::TFmoeda(db::Connection &connection, ItemFormOpeners openers, QWidget *parent)
    : ItemForm(coinKind(), connection, std::move(openers), parent)
{
}

} // namespace tal
