#include "areas.h"

#include "Uprincipal.h"
#include "contacts/Ucontactos.h"

namespace tal {

void wireAreas(TFprincipal &Fprincipal)
{
    // One line per area form; an item whose form is not wired does nothing.
    Fprincipal.setAreaForm<TFcontactos>(TFprincipal::Contactos);
}

} // namespace tal
