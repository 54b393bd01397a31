#pragma once
// The look shared by the data editors of every form (cxEditStyleController1 of the main form):
// white background, a single blue line as border, dark grey Verdana 8 points, highlighted while
// the mouse is over the editor.

#include <QString>

class QWidget;

namespace tal {

/// The style sheet of the shared editor style, for line edits, combo boxes, text boxes, spin and
/// date boxes and check boxes.
QString editStyleSheet();

/// Gives `widget` and every editor inside it the shared editor style (added to its own sheet).
void applyEditStyle(QWidget *widget);

} // namespace tal
