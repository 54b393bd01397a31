#include "areas.h"
#include "data/forms/guard.h"

#include "Uprincipal.h"
#include "config/Uconfig.h"
#include "contacts/Ucontactos.h"
#include "records/Umoeda.h"
#include "records/Unota.h"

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
}

} // namespace tal
