#include "ui/formkit/gridexport.h"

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

QList<int> columnsOf(const QAbstractItemModel &model, const QTableView *view)
{
    QList<int> columns;
    for (int c = 0; c < model.columnCount(); ++c)
        if (!view || !view->isColumnHidden(c))
            columns.append(c);
    if (view) // in the order the person sees them
        std::sort(columns.begin(), columns.end(), [view](int a, int b) {
            return view->horizontalHeader()->visualIndex(a) < view->horizontalHeader()->visualIndex(b);
        });
    return columns;
}

/// A cell as the spreadsheet should read it: fractional numbers plainly with the decimal
/// separator of `style`, everything else as the grid shows it.
QString cellText(const QAbstractItemModel &model, int row, int column, const CsvStyle &style)
{
    const QModelIndex index = model.index(row, column);
    const QVariant value = model.data(index, Qt::EditRole);
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float) {
        QString text = QString::number(value.toDouble(), 'f', 2);
        if (style.decimal != QLatin1Char('.'))
            text.replace(QLatin1Char('.'), style.decimal);
        return text;
    }
    return model.data(index, Qt::DisplayRole).toString();
}

QString header(const QAbstractItemModel &model, int column)
{
    return model.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
}

/// One CSV field: quoted when it holds the separator, a quote or a line break, quotes doubled.
QString csvField(const QString &text, QChar separator)
{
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
    for (QChar &ch : text)
        if (ch == QLatin1Char('\t') || ch == QLatin1Char('\n') || ch == QLatin1Char('\r'))
            ch = QLatin1Char(' ');
    return text;
}

} // namespace

CsvStyle CsvStyle::of(const QLocale &locale)
{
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
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QByteArray tableAsCsv(const QAbstractItemModel &model, const QTableView *view, const QLocale &locale)
{
    const CsvStyle style = CsvStyle::of(locale);
    const QList<int> columns = columnsOf(model, view);
    QString text;
    QStringList cells;
    for (int c : columns)
        cells.append(csvField(header(model, c), style.field));
    text += cells.join(style.field) + QStringLiteral("\r\n");
    for (int r = 0; r < model.rowCount(); ++r) {
        cells.clear();
        for (int c : columns)
            cells.append(csvField(cellText(model, r, c, style), style.field));
        text += cells.join(style.field) + QStringLiteral("\r\n");
    }
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

QList<QAction *> addExportMenu(QTableView *view, const QString &baseName)
{
    auto *copy = new QAction(QStringLiteral("Copiar"), view);
    copy->setObjectName(QStringLiteral("acCopiar"));
    copy->setShortcut(QKeySequence::Copy);
    copy->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(copy, &QAction::triggered, view, [view] {
        if (!view->model() || !view->selectionModel())
            return;
        QList<int> rows;
        const QModelIndexList selected = view->selectionModel()->selectedIndexes();
        for (const QModelIndex &index : selected)
            if (!rows.contains(index.row()))
                rows.append(index.row());
        if (rows.isEmpty() && view->currentIndex().isValid())
            rows.append(view->currentIndex().row());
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
        // All rows: a grid that fetches as it scrolls reads the rest first.
        QAbstractItemModel *model = view->model();
        if (model->canFetchMore({})) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            while (model->canFetchMore({}))
                model->fetchMore({});
            QApplication::restoreOverrideCursor();
        }
        QSaveFile out(file);
        if (!out.open(QIODevice::WriteOnly) || out.write(tableAsCsv(*view->model(), view)) < 0 || !out.commit())
            showError(view->window(), QStringLiteral("Não foi possível gravar o ficheiro %1: %2")
                                          .arg(QDir::toNativeSeparators(file), out.errorString()));
    });

    view->addAction(copy);
    view->addAction(save);
    view->setContextMenuPolicy(Qt::ActionsContextMenu);
    return {copy, save};
}

} // namespace tal
