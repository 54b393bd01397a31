#pragma once

namespace tal {

class TFprincipal;

/// Gives each side-bar item of the main window the form it opens.
void wireAreas(TFprincipal &Fprincipal);

} // namespace tal
