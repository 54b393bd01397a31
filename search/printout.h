#pragma once
// The data filter's printout: the listed items in pages, with the criteria summary in the page
// header, the column captions on every page and the total once after the last row. Any page is
// drawn on its own, its rows read by key when it is drawn, so a listing of a million items is
// never held whole, neither to preview it nor to print it.

#include "keyedrows.h"

#include <QDate>
#include <QPageLayout>

#include <functional>
#include <memory>
#include <vector>

class QPainter;
class QPrinter;
class QWidget;

namespace tal {

struct PrintColumn {
    QString field;
    QString caption;
    int width = 100; ///< designed width; the columns are fitted to the printable width in proportion
    bool money = false;
};

class FilterPrintout {
public:
    /// `rows`: the listing in the order shown; `summary`: the criteria summary, lines separated by
    /// carriage returns; `total`: the sum of the listed values.
    FilterPrintout(std::shared_ptr<KeyedRows> rows, std::vector<PrintColumn> columns, QString summary, double total);
    ~FilterPrintout();

    /// The units pages are laid out and drawn in: dots per inch.
    static constexpr int kResolution = 1200;

    /// The paper: size and orientation (the report's margins are its own). Letter portrait until set.
    void setPaper(const QPageLayout &paper);
    const QPageLayout &paper() const { return paper_; }
    /// The paper the collector chose last (kept between runs), else Letter portrait, with the
    /// report's margins; the whole page addressable.
    static void setUpPrinter(QPrinter &printer);
    /// Keeps the paper of `printer` as the collector's choice.
    static void rememberPaper(const QPrinter &printer);

    int pageCount() const;
    /// The page's size in kResolution units.
    QSizeF pageSize() const;
    /// Draws page `page` (from 1) with `painter` working in kResolution units. Throws DbError.
    void drawPage(QPainter &painter, int page) const;
    /// Draws the report on `printer` page by page, laid out on its paper; `progress(page, pages)`
    /// is asked before each page and returns false to stop. Returns the number of pages drawn.
    /// Throws DbError.
    int print(QPrinter &printer, const std::function<bool(int, int)> &progress = {});

    /// The date printed at the top right (today unless set).
    void setPrintDate(QDate date);
    const QString &summary() const { return summary_; }
    int rowCount() const { return rows_ ? rows_->size() : 0; }

private:
    struct Layout;
    void drawHeader(QPainter &painter, int page, int pages) const;
    void drawCaptions(QPainter &painter, double y) const;

    std::shared_ptr<KeyedRows> rows_;
    std::vector<PrintColumn> columns_;
    QString summary_;
    double total_;
    QDate date_ = QDate::currentDate();
    QPageLayout paper_;
    std::unique_ptr<Layout> layout_;
};

/// Opens the modal print preview of the report, from which the collector prints. Tests replace it
/// through printPreviewHook().
void showPrintPreview(FilterPrintout &printout, QWidget *parent);
/// What showPrintPreview runs; null restores the real preview.
std::function<void(FilterPrintout &, QWidget *)> &printPreviewHook();

} // namespace tal
