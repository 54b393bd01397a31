#pragma once
// The banknote form: the item form over the table nota.

#include "records/itemform.h"

namespace tal {

class TFnota : public ItemForm {
    Q_OBJECT
public:
    explicit TFnota(db::Connection &connection, QWidget *parent = nullptr);

    Dataset &Qnota() { return mainQuery(); }
    Dataset &Qhistorico_nota() { return historyQuery(); }
};

} // namespace tal
