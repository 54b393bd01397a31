#pragma once
// Taking a grid's rows into a spreadsheet: "Copiar" puts the selected rows on the clipboard as
// tab-separated text, "Exportar para CSV…" writes every row into a CSV file (UTF-8 with a byte-order
// mark). Where the decimal separator is a comma (pt_PT), fields are separated by semicolons and
// numbers written with a decimal comma; otherwise commas and points. Values are the grid's own
// texts (a lookup's description, not its code); fractional numbers are written plainly, without
// thousands separators.

#include <QByteArray>
#include <QList>
#include <QLocale>
#include <QString>

class QAbstractItemModel;
class QAction;
class QTableView;

namespace tal {

/// The CSV conventions of `locale`: the field separator and the decimal separator.
struct CsvStyle {
    QChar field;
    QChar decimal;
    static CsvStyle of(const QLocale &locale);
};

/// The rows `rows` of `model` (visible columns of `view` only when given) as tab-separated lines,
/// the header first.
QString rowsAsText(const QAbstractItemModel &model, const QList<int> &rows, const QTableView *view = nullptr,
                   const QLocale &locale = QLocale());
/// Every row of `model` as a CSV file's content, the header first, with a byte-order mark.
QByteArray tableAsCsv(const QAbstractItemModel &model, const QTableView *view = nullptr,
                      const QLocale &locale = QLocale());

/// Gives `view` the context menu "Copiar" (also Ctrl+C) and "Exportar para CSV…"; the file name
/// is asked through the messages seam, `baseName` proposed. Returns the two actions.
QList<QAction *> addExportMenu(QTableView *view, const QString &baseName);

} // namespace tal
