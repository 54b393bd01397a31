#pragma once
// The coin form: the item form over the table moeda.

#include "records/itemform.h"

namespace tal {

class TFmoeda : public ItemForm {
    Q_OBJECT
public:
    explicit TFmoeda(db::Connection &connection, QWidget *parent = nullptr);
    TFmoeda(db::Connection &connection, ItemFormOpeners openers, QWidget *parent = nullptr);

    Dataset &Qmoeda() { return mainQuery(); }
    Dataset &Qhistorico_moeda() { return historyQuery(); }
};

} // namespace tal
