#pragma once

#include "records/itemform.h"

namespace tal {

class TFprincipal;

/// What the item forms open from their bar ("Pesquisa", "Filtro de Dados", the configuration),
/// over the main window's connection.
ItemFormOpeners itemFormOpenersOf(TFprincipal &Fprincipal);

/// Gives each side-bar item of the main window the form it opens.
void wireAreas(TFprincipal &Fprincipal);

} // namespace tal
