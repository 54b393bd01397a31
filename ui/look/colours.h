#pragma once
// The program's colours, written once. Style sheets name them (@accent, @text, @line, @footer) and
// get them put in by styleSheet().

#include <QColor>
#include <QString>

namespace tal::look {

/// Frames, the focus mark, the selected row of a grid without the focus, the record bar's line.
inline const QColor kAccent{0, 160, 200};
/// Captions and the text of the editors.
inline const QColor kText{38, 38, 38};
/// Thin borders of buttons and editors.
inline const QColor kLine{225, 225, 225};
/// Footers of grids.
inline const QColor kFooter{240, 240, 240};
/// A row that cannot be taken as it is (an import's preview).
inline const QColor kProblem{255, 222, 222};
/// A row that asks for the collector's consent (descriptions to add to a list).
inline const QColor kNotice{255, 244, 204};

/// `sheet` with each colour's name (@accent, @text, @line, @footer) replaced by the colour.
QString styleSheet(QString sheet);

} // namespace tal::look
