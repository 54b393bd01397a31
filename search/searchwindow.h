#pragma once
// What the quick search and the data filter windows share: a fixed white dialog without a title
// text, Tahoma 8 pt, the banner across the top, centred over the window that opened it.

#include <QDialog>

namespace tal {

/// Sets the window up at a fixed client size and puts the 64-pixel banner across its top.
void setUpSearchWindow(QDialog *window, QSize clientSize);

/// A wait cursor for the lifetime of this object.
class WaitCursor {
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

} // namespace tal
