#pragma once
// The collector's contacts book: one record form over the table contactos.

#include "ui/formkit/boundeditors.h"
#include "ui/formkit/recordbar.h"
#include "ui/formkit/recordform.h"

namespace tal {

class TFcontactos : public RecordForm {
    Q_OBJECT
public:
    TFcontactos(db::Connection &connection, QWidget *parent = nullptr);

    Dataset &Qcontactos() { return *Qcontactos_; }

    /// Opens the contacts (the first one, lowest ID, current).
    void FormCreate();

private:
    void buildScreen();
    void QcontactosBeforePost(Dataset &ds);
    void cxButton17Click();

    Dataset *Qcontactos_;
    RecordBar *Panel48_ = nullptr;
    BoundLineEdit *nome_ = nullptr;
};

} // namespace tal
