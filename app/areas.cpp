#include "areas.h"
#include "ui/formkit/guard.h"

#include "Uprincipal.h"
#include "config/Uconfig.h"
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

    // The configuration, from the side bar and from the item forms: every saved user shows in the
    // login list at once.
    auto configuration = [&Fprincipal](QWidget *parent) {
        auto form = std::make_unique<TFconfig>(Fprincipal.IBODatabase1(), parent);
        form->userListChanged = [&Fprincipal] { guard(&Fprincipal, [&] { Fprincipal.rerunQutilizador(); }); };
        return form;
    };
    Fprincipal.setAreaOpener(TFprincipal::Config, [&Fprincipal, configuration] { configuration(&Fprincipal)->exec(); });
    itemFormOpeners().configuration = [configuration](ItemForm &caller) -> std::unique_ptr<QDialog> {
        return configuration(&caller);
    };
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
