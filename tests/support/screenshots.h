#pragma once
// Pictures of the forms as a person sees them: saved when TALERIUM_SCREENSHOTS names a folder.

#include <QString>

class QWidget;

namespace tal::test {

/// Saves `widget` as NAME.png in the folder $TALERIUM_SCREENSHOTS; does nothing when it is unset.
void screenshot(QWidget *widget, const QString &name);

} // namespace tal::test
