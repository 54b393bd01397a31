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

namespace {

/// The configuration, from the side bar and from the item forms: every saved user shows in the
/// login list at once.
std::unique_ptr<TFconfig> configurationOf(TFprincipal &Fprincipal, QWidget *parent)
{
    auto form = std::make_unique<TFconfig>(Fprincipal.IBODatabase1(), parent);
    form->userListChanged = [&Fprincipal] { guard(&Fprincipal, [&] { Fprincipal.rerunQutilizador(); }); };
    return form;
}

} // namespace

ItemFormOpeners itemFormOpenersOf(TFprincipal &Fprincipal)
{
    db::Connection &connection = Fprincipal.IBODatabase1();

    ItemFormOpeners openers;
    // "Pesquisa": a search of the form's kind that moves the very form that opened it.
    openers.search = [&connection](ItemForm &caller) -> std::unique_ptr<QDialog> {
        return std::make_unique<TFpesquisa>(connection, caller);
    };
    openers.configuration = [&Fprincipal](ItemForm &caller) -> std::unique_ptr<QDialog> {
        return configurationOf(Fprincipal, &caller);
    };
    // "Filtro de Dados": a filter of its own over the record form.
    openers.filter = [&connection](ItemForm &caller) -> std::unique_ptr<QDialog> {
        return std::make_unique<TFfiltro>(connection, caller.openers(), &caller);
    };
    return openers;
}

void wireAreas(TFprincipal &Fprincipal)
{
    // What the item forms open from their bar, wherever they are opened from (the filter passes
    // them on to the item forms it opens).
    const ItemFormOpeners openers = itemFormOpenersOf(Fprincipal);

    // One line per area form; an item whose form is not wired does nothing.
    Fprincipal.setAreaForm<TFmoeda>(TFprincipal::Moeda, openers);
    Fprincipal.setAreaForm<TFnota>(TFprincipal::Nota, openers);
    Fprincipal.setAreaForm<TFcontactos>(TFprincipal::Contactos);
    Fprincipal.setAreaOpener(TFprincipal::Config, [&Fprincipal] { configurationOf(Fprincipal, &Fprincipal)->exec(); });
    Fprincipal.setAreaForm<TFfiltro>(TFprincipal::Filtro, openers);
}

} // namespace tal
