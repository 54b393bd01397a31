#include "areas.h"

#include "Uprincipal.h"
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
}

} // namespace tal
