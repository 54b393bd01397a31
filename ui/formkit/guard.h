#pragma once
// The standard way an action of the user interface ends when it fails: an Abort silently, a
// Warning in a warning box (the focus to its field's editor), a StaleRow with the question to see
// the row as it is now, any other error in the standard error box.

#include "data/db/errors.h"

#include <functional>

class QWidget;

namespace tal {

/// Runs an action of the user interface; returns false when it did not complete.
bool guard(QWidget *parent, const std::function<void()> &action);

} // namespace tal
