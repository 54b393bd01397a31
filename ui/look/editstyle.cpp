#include "ui/look/editstyle.h"
#include "ui/look/colours.h"

#include <QWidget>

namespace tal {

QString editStyleSheet()
{
    // Disabled editors take the palette's shadow colour as border, as buttons do.
    return look::styleSheet(QStringLiteral(
        "QLineEdit, QComboBox, QTextEdit, QPlainTextEdit, QAbstractSpinBox {"
        " background-color: white; color: @text;"
        " border: 1px solid @accent; border-radius: 0px;"
        " font-family: Verdana; font-size: 8pt; font-weight: normal; padding: 1px 2px; }\n"
        "QLineEdit:hover, QComboBox:hover, QTextEdit:hover, QPlainTextEdit:hover, QAbstractSpinBox:hover {"
        " background-color: rgb(232, 246, 251); }\n"
        // The focus frame: the border twice as thick, the padding one pixel less, so the text stays put.
        "QLineEdit:focus, QComboBox:focus, QTextEdit:focus, QPlainTextEdit:focus, QAbstractSpinBox:focus {"
        " border: 2px solid @accent; padding: 0px 1px; }\n"
        "QLineEdit:disabled, QComboBox:disabled, QTextEdit:disabled, QPlainTextEdit:disabled,"
        " QAbstractSpinBox:disabled { border-color: palette(dark); }\n"
        // Simple drop-down buttons: a plain arrow behind a thin line, drawn the same on every platform.
        "QComboBox::drop-down { subcontrol-origin: padding; subcontrol-position: top right; width: 15px;"
        " border: none; border-left: 1px solid @accent; background-color: white; }\n"
        "QComboBox::down-arrow { image: url(:/images/arrow_down.svg); width: 9px; height: 5px; }\n"
        "QComboBox::down-arrow:disabled { image: none; }\n"
        "QComboBox QAbstractItemView { background-color: white; color: @text;"
        " border: 1px solid @accent; font-family: Verdana; font-size: 8pt;"
        " selection-background-color: @accent; selection-color: white; }\n"
        "QCheckBox { color: @text; font-family: Verdana; font-size: 8pt; }\n"
        "QCheckBox:hover { background-color: rgb(232, 246, 251); }\n"
        // Grids: a grey frame that turns into the accent colour while the focus is in the grid or in
        // one of its cells (the property is kept by the grid binding).
        "QTableView { border: 2px solid @line; }\n"
        "QTableView[focusInside=\"true\"] { border-color: @accent; }\n"));
}

void applyEditStyle(QWidget *widget)
{
    if (!widget)
        return;
    const QString sheet = editStyleSheet();
    if (!widget->styleSheet().contains(sheet))
        widget->setStyleSheet(widget->styleSheet() + QLatin1Char('\n') + sheet);
}

} // namespace tal
