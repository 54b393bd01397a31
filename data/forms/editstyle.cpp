/*
 * Builds one style sheet for the editing widgets of a form (line edits, combo boxes, text editors,
 * spin boxes, check boxes) and appends it to a widget's own sheet, which Qt also applies to that
 * widget's children.
 */
#include "data/forms/editstyle.h"

#include <QWidget>

namespace tal {

QString editStyleSheet()
{
    // Disabled editors take the palette's shadow colour as border, as buttons do.
    return QStringLiteral(
        "QLineEdit, QComboBox, QTextEdit, QPlainTextEdit, QAbstractSpinBox {"
        " background-color: white; color: rgb(38, 38, 38);"
        " border: 1px solid rgb(0, 160, 200); border-radius: 0px;"
        " font-family: Verdana; font-size: 8pt; font-weight: normal; padding: 1px 2px; }\n"
        "QLineEdit:hover, QComboBox:hover, QTextEdit:hover, QPlainTextEdit:hover, QAbstractSpinBox:hover {"
        " background-color: rgb(232, 246, 251); }\n"
        "QLineEdit:disabled, QComboBox:disabled, QTextEdit:disabled, QPlainTextEdit:disabled,"
        " QAbstractSpinBox:disabled { border-color: palette(dark); }\n"
        // Simple drop-down buttons: a plain arrow behind a thin line, drawn the same on every platform.
        "QComboBox::drop-down { subcontrol-origin: padding; subcontrol-position: top right; width: 15px;"
        " border: none; border-left: 1px solid rgb(0, 160, 200); background-color: white; }\n"
        "QComboBox::down-arrow { image: url(:/images/arrow_down.svg); width: 9px; height: 5px; }\n"
        "QComboBox::down-arrow:disabled { image: none; }\n"
        "QComboBox QAbstractItemView { background-color: white; color: rgb(38, 38, 38);"
        " border: 1px solid rgb(0, 160, 200); font-family: Verdana; font-size: 8pt;"
        " selection-background-color: rgb(0, 160, 200); selection-color: white; }\n"
        "QCheckBox { color: rgb(38, 38, 38); font-family: Verdana; font-size: 8pt; }\n"
        "QCheckBox:hover { background-color: rgb(232, 246, 251); }\n");
}

void applyEditStyle(QWidget *widget)
{
    // A null widget is ignored, so callers need not test for one.
    if (!widget)
        return;
    const QString sheet = editStyleSheet();
    // Testing for the whole sheet first stops repeated calls on one widget from appending it
    // again; any sheet the widget already had stays in front and is kept, not replaced.
    if (!widget->styleSheet().contains(sheet))
        widget->setStyleSheet(widget->styleSheet() + QLatin1Char('\n') + sheet);
}

} // namespace tal
