#include "printout.h"

#include "ui/formkit/datasetgrid.h"
#include "ui/formkit/guard.h"

#include <QApplication>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProgressDialog>

#include <cmath>

namespace tal {

namespace {

const QString kTitle = QStringLiteral("Listagem de Filtro de Dados");

QFont headerFont()
{
    return QFont(QStringLiteral("Tahoma"), 10);
}

QFont gridFont()
{
    return QFont(QStringLiteral("Tahoma"), 8);
}

} // namespace

/// Where everything stands on a page, in device pixels.
struct FilterPrintout::Layout {
    QRectF paper;
    double mm = 1;
    QRectF content; // between the margins
    double headerTop = 0;
    double footerBottom = 0;
    double rowHeight = 0;
    int rowsPerPage = 1;   // rows below the captions
    std::vector<double> x; // left edge of each column, and the right edge after the last

    Layout(QPrinter &printer, const std::vector<PrintColumn> &columns)
    {
        paper = printer.paperRect(QPrinter::DevicePixel);
        mm = printer.resolution() / 25.4;
        content = QRectF(QPointF(5.6 * mm, 36.8 * mm), QPointF(paper.width() - 4.8 * mm, paper.height() - 12.7 * mm));
        headerTop = 6.35 * mm;
        footerBottom = paper.height() - 6.35 * mm;
        rowHeight = std::ceil(QFontMetricsF(gridFont(), &printer).height() * 1.35);
        rowsPerPage = std::max(1, int((content.height() - rowHeight) / rowHeight));
        double total = 0;
        for (const PrintColumn &c : columns)
            total += c.width;
        double at = content.left();
        for (const PrintColumn &c : columns) {
            x.push_back(at);
            at += total > 0 ? c.width * content.width() / total : 0;
        }
        x.push_back(content.right());
    }
    QRectF cell(size_t column, double y) const { return QRectF(x[column], y, x[column + 1] - x[column], rowHeight); }
};

FilterPrintout::FilterPrintout(db::Connection &connection, QString sql, QVariantList params,
                               std::vector<PrintColumn> columns, QString summary)
    : connection_(connection), sql_(std::move(sql)), params_(std::move(params)), columns_(std::move(columns)),
      summary_(std::move(summary))
{
}

void FilterPrintout::setUpPrinter(QPrinter &printer)
{
    printer.setPageSize(QPageSize(QPageSize::Letter));
    printer.setPageOrientation(QPageLayout::Portrait);
    printer.setPageMargins(QMarginsF(5.6, 36.8, 4.8, 12.7), QPageLayout::Millimeter);
    printer.setFullPage(true); // the header and footer stand inside the margins
    printer.setDocName(kTitle);
}

void FilterPrintout::drawPageFrame(QPainter &painter, const Layout &l, int page, int pages) const
{
    painter.setFont(headerFont());
    painter.setPen(Qt::black);
    const QFontMetricsF fm(headerFont(), painter.device());
    const QRectF band(QPointF(l.content.left(), l.headerTop), QPointF(l.content.right(), l.content.top()));
    // The summary at the left, its last line just above the grid.
    const QStringList lines = summary_.split(QLatin1Char('\r'));
    double y = band.bottom() - lines.size() * fm.height();
    for (const QString &line : lines) {
        // A line wider than the page keeps to one line, in smaller letters.
        const double wide = fm.horizontalAdvance(line);
        if (wide > band.width()) {
            QFont narrower = headerFont();
            narrower.setPointSizeF(std::max(5.0, narrower.pointSizeF() * band.width() / wide * 0.98));
            painter.setFont(narrower);
        }
        painter.drawText(QRectF(band.left(), y, band.width(), fm.height()), Qt::AlignLeft | Qt::AlignVCenter, line);
        painter.setFont(headerFont());
        y += fm.height();
    }
    painter.drawText(band, Qt::AlignHCenter | Qt::AlignVCenter, kTitle);
    painter.drawText(band, Qt::AlignRight | Qt::AlignTop, date_.toString(QStringLiteral("dd/MM/yyyy")));
    const QRectF footer(QPointF(l.content.left(), l.content.bottom()), QPointF(l.content.right(), l.footerBottom));
    painter.drawText(footer, Qt::AlignRight | Qt::AlignBottom, QStringLiteral("Página %1 de %2").arg(page).arg(pages));
}

void FilterPrintout::drawCaptions(QPainter &painter, const Layout &l, int y) const
{
    painter.setFont(gridFont());
    for (size_t c = 0; c < columns_.size(); ++c) {
        const QRectF cell = l.cell(c, y);
        painter.fillRect(cell, QColor(225, 225, 225));
        painter.setPen(QColor(150, 150, 150));
        painter.drawRect(cell);
        painter.setPen(Qt::black);
        painter.drawText(
            cell.adjusted(l.mm, 0, -l.mm, 0), Qt::AlignCenter,
            painter.fontMetrics().elidedText(columns_[c].caption, Qt::ElideRight, int(cell.width() - 2 * l.mm)));
    }
}

int FilterPrintout::print(QPrinter &printer, const std::function<bool(int, int)> &progress)
{
    const int rows =
        connection_.scalar(QStringLiteral("select count(*) from (\n") + sql_ + QStringLiteral("\n) q"), params_)
            .toInt();
    std::unique_ptr<db::Cursor> cursor = connection_.openCursor(sql_, params_);
    std::vector<int> field;
    for (const PrintColumn &c : columns_) {
        int at = -1;
        for (size_t i = 0; i < cursor->columns().size(); ++i)
            if (cursor->columns()[i].name.compare(c.field, Qt::CaseInsensitive) == 0)
                at = int(i);
        field.push_back(at);
    }

    QPainter painter;
    if (!painter.begin(&printer))
        throw std::runtime_error("A impressora não está disponível");
    const Layout l(printer, columns_);
    // The total takes one more line after the last row.
    const int pages = std::max(1, (rows + 1 + l.rowsPerPage - 1) / l.rowsPerPage);
    double total = 0;
    int drawn = 0;
    int page = 0;
    for (page = 1; page <= pages; ++page) {
        if (progress && !progress(page, pages))
            break;
        if (page > 1)
            printer.newPage();
        drawPageFrame(painter, l, page, pages);
        double y = l.content.top();
        drawCaptions(painter, l, int(y));
        y += l.rowHeight;
        painter.setFont(gridFont());
        const int wanted = std::min(l.rowsPerPage, rows - drawn);
        const std::vector<db::Row> batch = wanted > 0 ? cursor->fetch(wanted) : std::vector<db::Row>();
        for (const db::Row &row : batch) {
            for (size_t c = 0; c < columns_.size(); ++c) {
                const QVariant v = field[c] < 0 ? QVariant() : row.value(field[c]);
                const QRectF cell = l.cell(c, y);
                painter.setPen(QColor(200, 200, 200));
                painter.drawLine(cell.bottomLeft(), cell.bottomRight());
                painter.setPen(Qt::black);
                QString text;
                if (!v.isNull())
                    text = columns_[c].money ? formatMoney(v.toDouble()) : v.toString();
                if (columns_[c].money)
                    total += v.toDouble();
                painter.drawText(cell.adjusted(l.mm, 0, -l.mm, 0),
                                 (columns_[c].money ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter,
                                 painter.fontMetrics().elidedText(text, Qt::ElideRight, int(cell.width() - 2 * l.mm)));
            }
            y += l.rowHeight;
        }
        drawn += int(batch.size());
        if (int(batch.size()) < wanted)
            drawn = rows; // the rows ended early (deleted meanwhile)
        if (drawn >= rows && y + l.rowHeight <= l.content.bottom() + 0.5) {
            // The total, once, after the last row.
            for (size_t c = 0; c < columns_.size(); ++c) {
                if (!columns_[c].money)
                    continue;
                const QRectF cell = l.cell(c, y);
                painter.setPen(Qt::black);
                painter.drawLine(cell.topLeft(), cell.topRight());
                painter.drawText(cell.adjusted(l.mm, 0, -l.mm, 0), Qt::AlignRight | Qt::AlignVCenter,
                                 formatMoney(total));
            }
            ++page;
            break;
        }
    }
    painter.end();
    return page - 1;
}

std::function<void(FilterPrintout &, QWidget *)> &printPreviewHook()
{
    static std::function<void(FilterPrintout &, QWidget *)> hook;
    return hook;
}

void showPrintPreview(FilterPrintout &printout, QWidget *parent)
{
    if (printPreviewHook()) {
        printPreviewHook()(printout, parent);
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    FilterPrintout::setUpPrinter(printer);
    QPrintPreviewDialog preview(&printer, parent);
    preview.setWindowTitle(kTitle);
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview, [&](QPrinter *target) {
        // Laying out a long listing takes a while: its progress shows, and the collector can stop it.
        QProgressDialog progress(QStringLiteral("A preparar as páginas..."), QStringLiteral("Cancelar"), 0, 1,
                                 &preview);
        progress.setWindowModality(Qt::WindowModal);
        progress.setMinimumDuration(300);
        guard(&preview, [&] {
            printout.print(*target, [&](int page, int pages) {
                progress.setMaximum(pages);
                progress.setValue(page - 1);
                return !progress.wasCanceled();
            });
        });
    });
    preview.exec();
}

} // namespace tal
