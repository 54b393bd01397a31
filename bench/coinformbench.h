#pragma once
// The coin form itself (TFmoeda), offscreen: opened, moved with its ">" button and saved with its
// "Guardar" button, as a user would. Built only together with the record forms.

#include <QString>

namespace tal::bench {

class Report;

/// Opens the form, steps through coins with ">", saves with "Guardar": prints form.* figures.
void coinFormPhase(const QString &path, int n, Report &report);
/// Creates and shows the form in a fresh process, nothing else: prints cold.open_ms.
void coldFormPhase(const QString &path, Report &report);

} // namespace tal::bench
