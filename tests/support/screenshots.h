#pragma once
// Pictures of the forms as a person sees them (and printed listings): saved when
// TALERIUM_SCREENSHOTS names a folder, which scripts/screenshots sets.

#include <QString>

class QWidget;

namespace tal::test {

/// Whether pictures are wanted: TALERIUM_SCREENSHOTS names the folder they go to.
bool screenshotsWanted();
/// Saves `widget` as NAME.png in the folder $TALERIUM_SCREENSHOTS; does nothing when it is unset.
void screenshot(QWidget *widget, const QString &name);
/// Copies `file` (a printed listing, say) into that folder as `name`, for looking at by eye; does
/// nothing when it is unset.
void keepForLooking(const QString &file, const QString &name);

} // namespace tal::test
