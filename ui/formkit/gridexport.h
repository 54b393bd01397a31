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
#include <QStringList>
#include <QVariant>

#include <functional>
#include <vector>

class QAbstractItemModel;
class QAction;
class QIODevice;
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
/// One row of a model as its grid would show it: per column, the value (edit role) and the text.
struct RowCells {
    std::vector<QVariant> values;
    QStringList texts;
};

/// A model whose rows can be written out one at a time without being held: a listing far larger
/// than what its grid has read so far. The export takes its rows from here instead of the grid.
class StreamableRows {
public:
    virtual ~StreamableRows() = default;
    /// Calls `row` for every row, in the order shown. May throw what its reads throw.
    virtual void streamRows(const std::function<void(const RowCells &)> &row) const = 0;
};

/// Writes every row of `model` into `out` as CSV, the header first, with a byte-order mark, a
/// line at a time (a model that is StreamableRows gives its rows one by one; any other is read to
/// its end). False when writing failed.
bool writeCsv(QIODevice &out, QAbstractItemModel &model, const QTableView *view = nullptr,
              const QLocale &locale = QLocale());

/// Gives `view` the context menu "Copiar" (also Ctrl+C) and "Exportar para CSV…"; the file name
/// is asked through the messages seam, `baseName` proposed. Returns the two actions.
QList<QAction *> addExportMenu(QTableView *view, const QString &baseName);

} // namespace tal
