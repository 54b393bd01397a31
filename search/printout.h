#pragma once
// The data filter's printout: a Letter portrait report of the listed items, with the criteria
// summary in the page header, the column captions on every page and the total once after the last
// row. Pages are drawn one at a time from a cursor, so a long listing never sits in memory whole.

#include "data/db/fbclient.h"

#include <QDate>

#include <functional>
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
    /// `summary`: the criteria summary, lines separated by carriage returns.
    FilterPrintout(db::Connection &connection, QString sql, QVariantList params, std::vector<PrintColumn> columns,
                   QString summary);

    /// Letter portrait, the report's margins, the whole page addressable.
    static void setUpPrinter(QPrinter &printer);
    /// Draws the report on `printer` page by page; `progress(page, pages)` is asked before each page
    /// and returns false to stop. Returns the number of pages drawn. Throws DbError.
    int print(QPrinter &printer, const std::function<bool(int, int)> &progress = {});

    /// The date printed at the top right (today unless set).
    void setPrintDate(QDate date) { date_ = date; }
    const QString &summary() const { return summary_; }

private:
    struct Layout;
    void drawPageFrame(QPainter &painter, const Layout &layout, int page, int pages) const;
    void drawCaptions(QPainter &painter, const Layout &layout, int y) const;

    db::Connection &connection_;
    QString sql_;
    QVariantList params_;
    std::vector<PrintColumn> columns_;
    QString summary_;
    QDate date_ = QDate::currentDate();
};

/// Opens the modal print preview of the report, from which the collector prints (or prints to a
/// PDF file). Tests replace it through printPreviewHook().
void showPrintPreview(FilterPrintout &printout, QWidget *parent);
/// What showPrintPreview runs; null restores the real preview.
std::function<void(FilterPrintout &, QWidget *)> &printPreviewHook();

} // namespace tal
