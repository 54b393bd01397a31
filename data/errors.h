#pragma once
// How an action that fails ends: a rule or a hook that has already told the user throws Abort;
// anything else reaches the standard error box.

#include <functional>

class QWidget;

namespace tal {

/// Stops the running action without any further message (the user has been told already).
struct Abort {};

/// Runs an action of the user interface; an Abort ends it silently, any other error is shown in
/// the standard error box. Returns false when the action did not complete.
bool guard(QWidget *parent, const std::function<void()> &action);

} // namespace tal
