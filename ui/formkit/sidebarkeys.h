#pragma once
// The keyboard on a side bar of picture items: Tab reaches the items, the arrow keys move between
// them, Enter or Space opens the focused one, and the focused item is framed in the accent colour.

#include <QList>

class QToolButton;

namespace tal {

/// Gives the items (top to bottom, all children of one bar widget) the keyboard focus and its
/// keys. The mouse is left as it was: a click opens an item without moving the focus to it.
void enableSideBarKeys(const QList<QToolButton *> &items);

/// The width of the focus frame drawn around the focused item, outside its picture.
constexpr int kSideBarFocusFrame = 3;

} // namespace tal
