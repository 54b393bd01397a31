#pragma once
// The banknote form: the item form over the table nota.

#include "records/itemform.h"

namespace tal {

class TFnota : public ItemForm {
    Q_OBJECT
public:
    explicit TFnota(db::Connection &connection, QWidget *parent = nullptr);
    TFnota(db::Connection &connection, ItemFormOpeners openers, QWidget *parent = nullptr);

    Dataset &Qnota() { return mainQuery(); }
    Dataset &Qhistorico_nota() { return historyQuery(); }
};

} // namespace tal
