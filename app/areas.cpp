#include "areas.h"

#include "Uprincipal.h"
#include "contacts/Ucontactos.h"
#include "records/Umoeda.h"
#include "records/Unota.h"
#include "search/Ufiltro_dados.h"
#include "search/Upesquisa.h"

namespace tal {

void wireAreas(TFprincipal &Fprincipal)
{
    // One line per area form; an item whose form is not wired does nothing.
    Fprincipal.setAreaForm<TFmoeda>(TFprincipal::Moeda);
    Fprincipal.setAreaForm<TFnota>(TFprincipal::Nota);
    Fprincipal.setAreaForm<TFcontactos>(TFprincipal::Contactos);
    Fprincipal.setAreaForm<TFfiltro>(TFprincipal::Filtro);

    // The record forms' "Pesquisa": the search moves the very form that opened it.
    db::Connection &connection = Fprincipal.IBODatabase1();
    itemFormOpeners().search = [&connection](ItemForm &caller) -> std::unique_ptr<QDialog> {
        return std::make_unique<TFpesquisa>(connection, &caller.mainQuery(), &caller);
    };
    // "Filtro de Dados": a filter of its own over the record form.
    itemFormOpeners().filter = [&connection](ItemForm &caller) -> std::unique_ptr<QDialog> {
        return std::make_unique<TFfiltro>(connection, &caller);
    };
}

} // namespace tal
