#include "areas.h"

#include "Uprincipal.h"

namespace tal {

void wireAreas(TFprincipal &Fprincipal)
{
    // One line per area form, for example Fprincipal.setAreaForm<TFmoeda>(TFprincipal::Moeda);
    // an item whose form is not wired does nothing.
    (void)Fprincipal;
}

} // namespace tal
