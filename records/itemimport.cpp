/*
 * Runs an import on an item form. It refuses while either query is editing or without the insert
 * right, asks for a CSV file, then opens and checks it under a progress display. It then hands the
 * importer to the dialog. Only if the dialog is accepted are the lookups reread and the item query
 * refreshed and moved to its last record.
 */
#include "records/itemimport.h"

#include "records/importdialog.h"
#include "records/itemform.h"
#include "records/itemimporttarget.h"
#include "ui/formkit/guard.h"
#include "ui/formkit/messages.h"
#include "ui/formkit/recordbar.h"

namespace tal {

void importInto(ItemForm &form, db::Connection &connection)
{
    if (form.mainQuery().isEditing() || form.historyQuery().isEditing()) {
        warn(&form, QStringLiteral("Guarde ou cancele primeiro o que está a editar, e importe depois!!"));
        return;
    }
    if (!permitted(Right::Insert, &form, connection))
        return;
    const QString path = messages().openFileName(&form, QStringLiteral("Importar de uma folha de cálculo"),
                                                 QStringLiteral("Folhas de cálculo em CSV (*.csv *.txt);;"
                                                                "Todos os ficheiros (*)"));
    if (path.isEmpty())
        return;
    import::Importer importer(connection, importTargetOf(form.kind()), path);
    // When guard reports failure the dialog is never shown.
    if (!guard(&form, [&] {
            importer.open();
            checkWithProgress(importer, &form);
        }))
        return;
    ImportDialog dialog(importer, &form);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The new items and descriptions, the last item imported current.
    form.rereadLookups();
    guard(&form, [&] {
        form.mainQuery().refresh();
        form.mainQuery().last();
    });
}

} // namespace tal
