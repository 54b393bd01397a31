/*
 * Turns a model's rows into spreadsheet text: tab-separated lines for the clipboard and CSV for a
 * file. Both paths take their columns from columnsOf and their headers from the model. Each cell
 * goes through cellText, which writes fractional values with two decimals and the locale's
 * separator and uses the grid's display text for everything else. writeCsv writes one line at a
 * time, taking rows from a StreamableRows model when there is one, or else fetching more as it
 * reaches the end. addExportMenu puts both on the view's context menu, and the file goes through
 * QSaveFile, so a failed export leaves any existing file untouched.
 */
#include "ui/formkit/gridexport.h"

#include "ui/formkit/guard.h"
#include "ui/formkit/messages.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QSaveFile>
#include <QTableView>

#include <algorithm>

namespace tal {

namespace {

// With no view, every column in model order; with one, only the unhidden columns, in header order.
QList<int> columnsOf(const QAbstractItemModel &model, const QTableView *view)
{
    QList<int> columns;
    for (int c = 0; c < model.columnCount(); ++c)
        if (!view || !view->isColumnHidden(c))
            columns.append(c);
    // For example, logical columns 0, 1, 2 with visual indexes 1, 2, 0 come out as 2, 0, 1.
    if (view) // in the order the person sees them
        std::sort(columns.begin(), columns.end(), [view](int a, int b) {
            return view->horizontalHeader()->visualIndex(a) < view->horizontalHeader()->visualIndex(b);
        });
    return columns;
}

bool isFraction(const QVariant &value)
{
    // Only floating-point values count; integers, dates and text typed into a cell that did not
    // read use the display text.
    return value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float;
}

/// A fractional number plainly, two decimals, with the decimal separator of `style`.
QString fractionText(double value, const CsvStyle &style)
{
    // The fixed format never adds thousands separators: 1234.5 gives "1234.50", or "1234,50" when
    // the decimal is a comma.
    QString text = QString::number(value, 'f', 2);
    if (style.decimal != QLatin1Char('.'))
        text.replace(QLatin1Char('.'), style.decimal);
    return text;
}

/// A cell as the spreadsheet should read it: fractional numbers plainly, everything else as the
/// grid shows it.
QString cellText(const QAbstractItemModel &model, int row, int column, const CsvStyle &style)
{
    const QModelIndex index = model.index(row, column);
    // The edit role gives the raw value, so a money column is not written with the display's
    // formatting.
    const QVariant value = model.data(index, Qt::EditRole);
    if (isFraction(value))
        return fractionText(value.toDouble(), style);
    return model.data(index, Qt::DisplayRole).toString();
}

QString header(const QAbstractItemModel &model, int column)
{
    return model.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
}

/// One CSV field: quoted when it holds the separator, a quote or a line break, quotes doubled.
QString csvField(const QString &text, QChar separator)
{
    // With separator ';', the text a"b becomes "a""b", while plain text such as abc passes
    // unchanged.
    if (!text.contains(separator) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n')) &&
        !text.contains(QLatin1Char('\r')))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

/// A cell for tab-separated text: tabs and line breaks inside it become spaces.
QString tabField(QString text)
{
    // Tab-separated text has no quoting, so any of these characters would split a cell or a row.
    for (QChar &ch : text)
        if (ch == QLatin1Char('\t') || ch == QLatin1Char('\n') || ch == QLatin1Char('\r'))
            ch = QLatin1Char(' ');
    return text;
}

} // namespace

CsvStyle CsvStyle::of(const QLocale &locale)
{
    // A comma decimal would clash with comma fields, so that locale switches to semicolons.
    if (locale.decimalPoint() == QLatin1String(","))
        return {QLatin1Char(';'), QLatin1Char(',')};
    return {QLatin1Char(','), QLatin1Char('.')};
}

QString rowsAsText(const QAbstractItemModel &model, const QList<int> &rows, const QTableView *view,
                   const QLocale &locale)
{
    const CsvStyle style = CsvStyle::of(locale);
    const QList<int> columns = columnsOf(model, view);
    QStringList lines;
    QStringList cells;
    for (int c : columns)
        cells.append(tabField(header(model, c)));
    lines.append(cells.join(QLatin1Char('\t')));
    for (int r : rows) {
        cells.clear();
        for (int c : columns)
            cells.append(tabField(cellText(model, r, c, style)));
        lines.append(cells.join(QLatin1Char('\t')));
    }
    // The last line also ends with a newline.
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

namespace {

/// The lines of a CSV file: header, then rows, each ended by CR LF.
class CsvLines {
public:
    // The header cells are built here into cells_, which row() reuses as scratch, so headerLine
    // must be called before the first row().
    CsvLines(const QAbstractItemModel &model, const QTableView *view, const QLocale &locale)
        : style_(CsvStyle::of(locale)), columns_(columnsOf(model, view))
    {
        for (int c : columns_)
            cells_.append(csvField(header(model, c), style_.field));
    }
    /// The header line.
    QString headerLine() const { return cells_.join(style_.field) + QStringLiteral("\r\n"); }
    QString row(const QAbstractItemModel &model, int row)
    {
        cells_.clear();
        for (int c : columns_)
            cells_.append(csvField(cellText(model, row, c, style_), style_.field));
        return cells_.join(style_.field) + QStringLiteral("\r\n");
    }
    QString row(const RowCells &cells)
    {
        cells_.clear();
        for (int c : columns_) {
            // The values are indexed by the model column, not by its position in columns_, so a
            // RowCells must span every logical column, hidden ones included.
            const QVariant &value = cells.values.at(size_t(c));
            cells_.append(
                csvField(isFraction(value) ? fractionText(value.toDouble(), style_) : cells.texts.at(c), style_.field));
        }
        return cells_.join(style_.field) + QStringLiteral("\r\n");
    }

private:
    CsvStyle style_;
    QList<int> columns_;
    QStringList cells_;
};

} // namespace

bool writeCsv(QIODevice &out, QAbstractItemModel &model, const QTableView *view, const QLocale &locale)
{
    CsvLines lines(model, view, locale);
    // The byte-order mark is three bytes; a short write or a -1 from write leaves ok false.
    bool ok = out.write("\xEF\xBB\xBF") == 3 && out.write(lines.headerLine().toUtf8()) >= 0;
    if (const auto *rows = dynamic_cast<const StreamableRows *>(&model)) {
        // After a failed write, the && skips the rest of the writes, but streamRows still visits
        // every row.
        rows->streamRows([&](const RowCells &cells) { ok = ok && out.write(lines.row(cells).toUtf8()) >= 0; });
        return ok;
    }
    // The loop stops at a failed write, or once a fetch brings no row past r.
    for (int r = 0; ok; ++r) {
        // A grid that fetches as it scrolls reads the rest as the writing reaches it.
        if (r >= model.rowCount() && model.canFetchMore({}))
            model.fetchMore({});
        if (r >= model.rowCount())
            break;
        ok = out.write(lines.row(model, r).toUtf8()) >= 0;
    }
    return ok;
}

QList<QAction *> addExportMenu(QTableView *view, const QString &baseName)
{
    auto *copy = new QAction(QStringLiteral("Copiar"), view);
    copy->setObjectName(QStringLiteral("acCopiar"));
    copy->setShortcut(QKeySequence::Copy);
    // The shortcut is active only while the focus is in the view or one of its children.
    copy->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(copy, &QAction::triggered, view, [view] {
        if (!view->model() || !view->selectionModel())
            return;
        QList<int> rows;
        // There is one index per selected cell, so a row appears once per column; the loop keeps
        // each row once.
        const QModelIndexList selected = view->selectionModel()->selectedIndexes();
        for (const QModelIndex &index : selected)
            if (!rows.contains(index.row()))
                rows.append(index.row());
        // With nothing selected, the current row is copied alone.
        if (rows.isEmpty() && view->currentIndex().isValid())
            rows.append(view->currentIndex().row());
        // Rows are sorted so the clipboard follows the grid's order, whatever order the selection
        // was made in.
        std::sort(rows.begin(), rows.end());
        if (!rows.isEmpty())
            QApplication::clipboard()->setText(rowsAsText(*view->model(), rows, view));
    });

    auto *save = new QAction(QStringLiteral("Exportar para CSV…"), view);
    save->setObjectName(QStringLiteral("acExportarCsv"));
    QObject::connect(save, &QAction::triggered, view, [view, baseName] {
        if (!view->model())
            return;
        const QString suggested = QDir::home().filePath(baseName + QStringLiteral(".csv"));
        const QString file = messages().saveFileName(view->window(), QStringLiteral("Exportar para CSV"), suggested,
                                                     QStringLiteral("Ficheiros CSV (*.csv)"));
        if (file.isEmpty())
            return;
        // Every row, written as it is read: the file is never held whole.
        QSaveFile out(file);
        bool written = false;
        if (out.open(QIODevice::WriteOnly)) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            const bool read = guard(view->window(), [&] { written = writeCsv(out, *view->model(), view); });
            QApplication::restoreOverrideCursor();
            if (!read) {
                // cancelWriting drops the temporary, so a read that threw part way leaves the
                // target as it was.
                out.cancelWriting();
                return; // the read that failed has been told
            }
        }
        // A failed open also ends here, since written stays false, and errorString then reports
        // why the open failed.
        if (!written || !out.commit())
            showError(view->window(), QStringLiteral("Não foi possível gravar o ficheiro %1: %2")
                                          .arg(QDir::toNativeSeparators(file), out.errorString()));
    });

    view->addAction(copy);
    view->addAction(save);
    // The view's own actions become its right-click menu.
    view->setContextMenuPolicy(Qt::ActionsContextMenu);
    return {copy, save};
}

} // namespace tal
