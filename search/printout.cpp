/*
 * Lays out and draws the data-filter report in units of kResolution dots per inch. A Layout,
 * rebuilt by setPaper whenever the paper or the date changes, fixes the header, the grid's
 * rectangle, the rows per page and the column edges. drawPage reads only its own page's rows from
 * KeyedRows and draws the header, the captions, those rows and, on the last page, the total. print
 * and the preview both draw through drawPage; setUpPrinter and rememberPaper keep the paper choice
 * in QSettings.
 */
#include "printout.h"

#include "printpreview.h"

#include "data/db/valuetext.h"

#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QSettings>

#include <cmath>

namespace tal {

namespace {

const QString kTitle = QStringLiteral("Listagem de Filtro de Dados");
constexpr double kMm = FilterPrintout::kResolution / 25.4;

/// A font of `points` in the report's units: sized in pixels, so that it keeps its size on any
/// device the painter is scaled to.
QFont reportFont(double points)
{
    QFont f(QStringLiteral("Tahoma"));
    // Points become 1200-dpi pixels: 10 points give 167 pixels, 8 give 133.
    f.setPixelSize(int(std::lround(points * FilterPrintout::kResolution / 72.0)));
    return f;
}

QFont headerFont()
{
    return reportFont(10);
}

QFont gridFont()
{
    return reportFont(8);
}

/// What text is measured on: a device of the report's resolution, whatever draws it later.
const QPaintDevice &metricDevice()
{
    // Built once: 1200 / 0.0254 rounds to 47244 dots per metre, so text is measured at the
    // report's own resolution, whatever the screen.
    static const QImage device = [] {
        QImage image(1, 1, QImage::Format_ARGB32);
        image.setDotsPerMeterX(int(std::lround(FilterPrintout::kResolution / 0.0254)));
        image.setDotsPerMeterY(int(std::lround(FilterPrintout::kResolution / 0.0254)));
        return image;
    }();
    return device;
}

QFontMetricsF metrics(const QFont &font)
{
    return QFontMetricsF(font, &metricDevice());
}

/// Splits `text` into lines no wider than `width`: after a " | " where it can, else between words,
/// else between letters. Blanks where a line is broken are dropped.
QStringList wrap(const QString &text, const QFontMetricsF &fm, double width, int level = 0)
{
    // Text that fits, or has one character, cannot be split further and comes back as it is.
    if (fm.horizontalAdvance(text) <= width || text.size() <= 1)
        return {text};
    QStringList pieces;
    if (level == 0) { // after each "|"
        // For "Loja: A | Tipo: B" the pieces are "Loja: A |" and " Tipo: B"; the bar stays at the
        // end of the line it closes.
        qsizetype from = 0;
        for (qsizetype at = text.indexOf(QLatin1Char('|')); at >= 0; at = text.indexOf(QLatin1Char('|'), at + 1)) {
            pieces << text.mid(from, at + 1 - from);
            from = at + 1;
        }
        pieces << text.mid(from);
    } else if (level == 1) { // after each blank
        qsizetype from = 0;
        for (qsizetype at = text.indexOf(QLatin1Char(' ')); at >= 0; at = text.indexOf(QLatin1Char(' '), at + 1)) {
            pieces << text.mid(from, at + 1 - from);
            from = at + 1;
        }
        pieces << text.mid(from);
    } else {
        for (QChar c : text)
            pieces << QString(c);
    }
    // A text ending in the separator leaves an empty last piece, dropped here.
    pieces.removeAll(QString());
    QStringList lines;
    QString line;
    for (const QString &piece : pieces) {
        const QString longer = line + piece;
        // A piece joins the line while the trimmed line still fits; an empty line always takes the
        // piece, so every line holds at least one piece.
        if (line.isEmpty() || fm.horizontalAdvance(longer.trimmed()) <= width) {
            line = longer;
            continue;
        }
        lines << line;
        line = piece;
    }
    lines << line;
    QStringList out;
    for (QString &l : lines) {
        l = level < 2 ? l.trimmed() : l;
        // A line still too wide is one piece that overflows alone, and is split at the next finer
        // level; lines split by letters are kept, so the recursion stops there.
        if (level < 2 && fm.horizontalAdvance(l) > width)
            out << wrap(l, fm, width, level + 1);
        else
            out << l;
    }
    return out;
}

} // namespace

/// Where everything stands on a page, in kResolution units.
struct FilterPrintout::Layout {
    QSizeF page;
    double left = 0;
    double right = 0;
    double headerTop = 0;
    double headerBottom = 0;
    double footerBottom = 0;
    double lineHeight = 0;
    QStringList summary; // the summary's lines as printed, long ones wrapped
    QRectF title;
    QRectF date;
    QRectF content; // the grid: captions, rows and total
    double rowHeight = 0;
    int rowsPerPage = 1;   // rows below the captions
    std::vector<double> x; // left edge of each column, and the right edge after the last

    Layout(const QPageLayout &paper, const std::vector<PrintColumn> &columns, const QString &summaryText,
           const QString &dateText)
    {
        const QRectF points = paper.fullRectPoints();
        // Paper points times 1200 / 72: Letter portrait, 612 by 792 points, becomes 10200 by 13200
        // units.
        page = QSizeF(points.width(), points.height()) * (kResolution / 72.0);
        // These margins, with the designed header bottom of 36.8 mm below, are the ones
        // setUpPrinter gives the printer.
        left = 5.6 * kMm;
        right = page.width() - 4.8 * kMm;
        headerTop = 6.35 * kMm;
        footerBottom = page.height() - 6.35 * kMm;
        const double bottom = page.height() - 12.7 * kMm;
        const double width = right - left;

        // The header: the summary's lines bottom-aligned above the grid, the title in the middle and
        // the date at the top, none over another. A header with more lines than its band holds
        // grows downwards, and the grid starts lower.
        const QFontMetricsF fm = metrics(headerFont());
        lineHeight = fm.height();
        for (const QString &line : summaryText.split(QLatin1Char('\r')))
            summary << wrap(line, fm, width);
        const double designedBottom = 36.8 * kMm;
        // A summary with more lines than fit between headerTop and 36.8 mm pushes the band's
        // bottom down until every line fits.
        headerBottom = std::max(designedBottom, headerTop + summary.size() * lineHeight);
        const double dateWidth = fm.horizontalAdvance(dateText);
        const double titleWidth = fm.horizontalAdvance(kTitle);
        // Repeats until the date and the title both stand clear of the summary. Each failed pass
        // moves the band's bottom down a line; the summary, bottom-aligned, moves down with it and
        // frees a line at the top.
        for (;;) {
            date = QRectF(right - dateWidth, headerTop, dateWidth, lineHeight);
            if (overSummary(date, fm)) {
                headerBottom += lineHeight;
                continue;
            }
            // The title in the middle of the band, else on the free line nearest to it.
            const double middle = (headerTop + headerBottom - lineHeight) / 2;
            title = QRectF(left + (width - titleWidth) / 2, middle, titleWidth, lineHeight);
            double best = -1;
            // Every line slot of the band is tried; the 0.5 lets the last slot in despite rounding
            // in the sums.
            for (double y = headerTop; y + lineHeight <= headerBottom + 0.5; y += lineHeight) {
                const QRectF at(title.left(), y, titleWidth, lineHeight);
                if (!overSummary(at, fm) && !at.intersects(date) &&
                    (best < 0 || std::abs(y - middle) < std::abs(best - middle)))
                    best = y;
            }
            if (!overSummary(title, fm) && !title.intersects(date))
                break;
            if (best >= 0) {
                title.moveTop(best);
                break;
            }
            headerBottom += lineHeight;
        }
        const double top = headerBottom > designedBottom ? headerBottom + 1.5 * kMm : designedBottom;
        content = QRectF(QPointF(left, top), QPointF(right, bottom));

        rowHeight = std::ceil(metrics(gridFont()).height() * 1.35);
        // One row's height goes to the captions: a grid 100 rows high holds 99 rows per page, and
        // never fewer than one.
        rowsPerPage = std::max(1, int((content.height() - rowHeight) / rowHeight));
        double total = 0;
        for (const PrintColumn &c : columns)
            total += c.width;
        double at = content.left();
        for (const PrintColumn &c : columns) {
            x.push_back(at);
            // Designed widths become shares of the grid: 100 and 300 over 9000 units give 2250 and
            // 6750. With every width zero, all columns collapse onto the left edge.
            at += total > 0 ? c.width * content.width() / total : 0;
        }
        x.push_back(content.right());
    }
    /// Where the summary's line `i` stands.
    QRectF summaryLine(int i, const QFontMetricsF &fm) const
    {
        // Line i sits (size - i) lines above headerBottom, so the last line ends on it; its width
        // is the text's own, which is what overlaps are tested against.
        const double y = headerBottom - (summary.size() - i) * lineHeight;
        return QRectF(left, y, fm.horizontalAdvance(summary[i]), lineHeight);
    }
    bool overSummary(const QRectF &r, const QFontMetricsF &fm) const
    {
        for (int i = 0; i < summary.size(); ++i)
            if (!summary[i].isEmpty() && summaryLine(i, fm).adjusted(0, 0.5, 0, -0.5).intersects(r))
                return true;
        return false;
    }
    QRectF cell(size_t column, double y) const { return QRectF(x[column], y, x[column + 1] - x[column], rowHeight); }
    int pages(int rows) const
    {
        // The total takes one more line after the last row.
        return std::max(1, (rows + 1 + rowsPerPage - 1) / rowsPerPage);
    }
};

FilterPrintout::FilterPrintout(std::shared_ptr<KeyedRows> rows, std::vector<PrintColumn> columns, QString summary,
                               double total)
    : rows_(std::move(rows)), columns_(std::move(columns)), summary_(std::move(summary)), total_(total),
      paper_(QPageSize(QPageSize::Letter), QPageLayout::Portrait, QMarginsF())
{
    setPaper(paper_);
}

FilterPrintout::~FilterPrintout() = default;

void FilterPrintout::setPaper(const QPageLayout &paper)
{
    // Margins are dropped: the layout measures from the paper's full rectangle and places
    // everything itself.
    paper_ = QPageLayout(paper.pageSize(), paper.orientation(), QMarginsF());
    layout_ = std::make_unique<Layout>(paper_, columns_, summary_, date_.toString(QStringLiteral("dd/MM/yyyy")));
}

void FilterPrintout::setPrintDate(QDate date)
{
    date_ = date;
    // The date's width takes part in the header layout, so the layout is rebuilt on the same
    // paper.
    setPaper(paper_);
}

namespace {

const QString kPaperKey = QStringLiteral("listagem/papel");
const QString kPaperSizeKey = QStringLiteral("listagem/papel_pontos");
const QString kOrientationKey = QStringLiteral("listagem/paisagem");

} // namespace

void FilterPrintout::setUpPrinter(QPrinter &printer)
{
    QSettings settings;
    QPageSize size(QPageSize::Letter);
    const int id = settings.value(kPaperKey, int(QPageSize::Letter)).toInt();
    // A custom paper is rebuilt from its stored size in points; a stored id outside the enum's
    // range leaves Letter.
    if (id == QPageSize::Custom && settings.value(kPaperSizeKey).toSizeF().isValid())
        size = QPageSize(settings.value(kPaperSizeKey).toSizeF(), QPageSize::Point);
    else if (id > 0 && id < QPageSize::LastPageSize)
        size = QPageSize(QPageSize::PageSizeId(id));
    printer.setPageSize(size);
    printer.setPageOrientation(settings.value(kOrientationKey, false).toBool() ? QPageLayout::Landscape
                                                                               : QPageLayout::Portrait);
    printer.setPageMargins(QMarginsF(5.6, 36.8, 4.8, 12.7), QPageLayout::Millimeter);
    // With the full page, the painter's origin is the sheet's corner, which Layout's coordinates
    // count from.
    printer.setFullPage(true); // the header and footer stand inside the margins
    printer.setDocName(kTitle);
}

void FilterPrintout::rememberPaper(const QPrinter &printer)
{
    const QPageLayout paper = printer.pageLayout();
    QSettings settings;
    settings.setValue(kPaperKey, int(paper.pageSize().id()));
    // The size in points is kept too, since a custom paper has no id to restore it by.
    settings.setValue(kPaperSizeKey, paper.pageSize().size(QPageSize::Point));
    settings.setValue(kOrientationKey, paper.orientation() == QPageLayout::Landscape);
}

int FilterPrintout::pageCount() const
{
    return layout_->pages(rowCount());
}

QSizeF FilterPrintout::pageSize() const
{
    return layout_->page;
}

void FilterPrintout::drawHeader(QPainter &painter, int page, int pages) const
{
    const Layout &l = *layout_;
    painter.setFont(headerFont());
    painter.setPen(Qt::black);
    const QFontMetricsF fm = metrics(headerFont());
    // summaryLine gives only the text's width; for drawing it is widened to the right edge.
    for (int i = 0; i < l.summary.size(); ++i)
        painter.drawText(l.summaryLine(i, fm).adjusted(0, 0, l.right - l.left, 0), Qt::AlignLeft | Qt::AlignVCenter,
                         l.summary[i]);
    painter.drawText(l.title, Qt::AlignCenter, kTitle);
    painter.drawText(l.date, Qt::AlignRight | Qt::AlignVCenter, date_.toString(QStringLiteral("dd/MM/yyyy")));
    const QRectF footer(QPointF(l.left, l.content.bottom()), QPointF(l.right, l.footerBottom));
    painter.drawText(footer, Qt::AlignRight | Qt::AlignBottom, QStringLiteral("Página %1 de %2").arg(page).arg(pages));
}

void FilterPrintout::drawCaptions(QPainter &painter, double y) const
{
    const Layout &l = *layout_;
    painter.setFont(gridFont());
    const QFontMetricsF fm = metrics(gridFont());
    for (size_t c = 0; c < columns_.size(); ++c) {
        const QRectF cell = l.cell(c, y);
        painter.fillRect(cell, QColor(225, 225, 225));
        painter.setPen(QColor(150, 150, 150));
        painter.drawRect(cell);
        painter.setPen(Qt::black);
        painter.drawText(cell.adjusted(kMm, 0, -kMm, 0), Qt::AlignCenter,
                         fm.elidedText(columns_[c].caption, Qt::ElideRight, cell.width() - 2 * kMm));
    }
}

void FilterPrintout::drawPage(QPainter &painter, int page) const
{
    const Layout &l = *layout_;
    const int rows = rowCount();
    const int pages = l.pages(rows);
    // Page 3 at 50 rows per page starts at row 100; count is 0 on a page holding only the total,
    // and then nothing is read.
    const int first = (page - 1) * l.rowsPerPage;
    const int count = std::max(0, std::min(l.rowsPerPage, rows - first));
    // The read comes before the field lookup below, since columns() stays empty until the first
    // read.
    const std::vector<db::Row> batch = count > 0 ? rows_->read(first, count) : std::vector<db::Row>();
    std::vector<int> field;
    for (const PrintColumn &c : columns_) {
        int at = -1;
        // Fields are matched to the read columns by name, ignoring case; the last match wins, and
        // a field not found gives -1 and prints empty.
        for (size_t i = 0; rows_ && i < rows_->columns().size(); ++i)
            if (rows_->columns()[i].name.compare(c.field, Qt::CaseInsensitive) == 0)
                at = int(i);
        field.push_back(at);
    }

    painter.save();
    drawHeader(painter, page, pages);
    double y = l.content.top();
    drawCaptions(painter, y);
    y += l.rowHeight;
    painter.setFont(gridFont());
    const QFontMetricsF fm = metrics(gridFont());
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
            painter.drawText(cell.adjusted(kMm, 0, -kMm, 0),
                             (columns_[c].money ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter,
                             fm.elidedText(text, Qt::ElideRight, cell.width() - 2 * kMm));
        }
        y += l.rowHeight;
    }
    // The same page pages() counts last: at 50 per page, 99 rows put the total on page 2 in the
    // 50th row slot, and 100 rows put it on page 3.
    if (page == rows / l.rowsPerPage + 1) {
        // The total, once, after the last row.
        for (size_t c = 0; c < columns_.size(); ++c) {
            if (!columns_[c].money)
                continue;
            const QRectF cell = l.cell(c, y);
            painter.setPen(Qt::black);
            painter.drawLine(cell.topLeft(), cell.topRight());
            painter.drawText(cell.adjusted(kMm, 0, -kMm, 0), Qt::AlignRight | Qt::AlignVCenter, formatMoney(total_));
        }
    }
    painter.restore();
}

int FilterPrintout::print(QPrinter &printer, const std::function<bool(int, int)> &progress)
{
    // Laid out on the printer's own paper, so the page count and positions match the sheets.
    setPaper(printer.pageLayout());
    QPainter painter;
    if (!painter.begin(&printer))
        throw std::runtime_error("A impressora não está disponível");
    // Maps report units to printer dots: a 600-dpi printer gives 0.5.
    const double scale = printer.resolution() / double(kResolution);
    const int pages = pageCount();
    int page = 1;
    try {
        for (; page <= pages; ++page) {
            if (progress && !progress(page, pages))
                break;
            if (page > 1)
                printer.newPage();
            // Reset before scaling on each page, so the scale is never applied on top of an
            // earlier one.
            painter.resetTransform();
            painter.scale(scale, scale);
            drawPage(painter, page);
        }
    } catch (...) {
        painter.end();
        throw;
    }
    painter.end();
    // page stops one past the last page drawn: stopped before page 3 it returns 2, and with all 5
    // drawn it returns 5.
    return page - 1;
}

std::function<void(FilterPrintout &, QWidget *)> &printPreviewHook()
{
    // Empty until a test sets it; showPrintPreview checks it on each call.
    static std::function<void(FilterPrintout &, QWidget *)> hook;
    return hook;
}

void showPrintPreview(FilterPrintout &printout, QWidget *parent)
{
    if (printPreviewHook()) {
        printPreviewHook()(printout, parent);
        return;
    }
    PrintPreview preview(printout, parent);
    preview.exec();
}

} // namespace tal
