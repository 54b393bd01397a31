/*
 * Both constructors build the shared item form over banknoteKind(); the shorter passes empty
 * ItemFormOpeners.
 */
#include "Unota.h"

namespace tal {

TFnota::TFnota(db::Connection &connection, QWidget *parent) : TFnota(connection, {}, parent) {}

TFnota::TFnota(db::Connection &connection, ItemFormOpeners openers, QWidget *parent)
    : ItemForm(banknoteKind(), connection, std::move(openers), parent)
{
}

} // namespace tal
