/*
 * Shapes a QTableView over a ResultsModel and draws the footer beneath it. setUpResultsView sets
 * the view's look, turns header clicks into the model's own sort, sizes the model's first fetch to
 * the view's height and shows failed() in an error box. Two event filters parented to the view do
 * the rest: ColumnFitter recomputes the widths on each viewport resize and model reset, and
 * RowOpener turns a left double-click on the viewport, or Return/Enter on the view, into openRow.
 * ResultsFooter repaints on any header change, so its text follows its column.
 */
#include "resultsgrid.h"

#include "ui/formkit/messages.h"
#include "ui/look/colours.h"

#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLocale>
#include <QPainter>
#include <QTableView>

namespace tal {

// Singular only for exactly one row with none more: 1 gives "1 registo", 1 with more gives "1+
// registos", 0 gives "0 registos"; the number is grouped by the default QLocale.
QString rowCountText(qint64 rows, bool more)
{
    const QString n = QLocale().toString(rows) + (more ? QStringLiteral("+") : QString());
    return n + (rows == 1 && !more ? QStringLiteral(" registo") : QStringLiteral(" registos"));
}

namespace {

/// Keeps the visible columns stretched over the grid's width, in the proportions of their designed
/// widths; a column of digits keeps room for all of them.
class ColumnFitter : public QObject {
public:
    // Parented to the view, so it goes with it; it watches the viewport because that width is the
    // one the columns share.
    ColumnFitter(QTableView *view, ResultsModel *model) : QObject(view), view_(view), model_(model)
    {
        view->viewport()->installEventFilter(this);
        connect(model, &QAbstractItemModel::modelReset, this, &ColumnFitter::fit);
        fit();
    }
    // Digit columns take their share of the width or their digits' width, whichever is larger; the
    // others split what remains by designed width. Example: viewport 600, widths 100 (with
    // minDigits), 200, 300: if the digits need 140, the others get 200*460/500 = 184 and
    // 300*460/500 = 276.
    void fit()
    {
        const std::vector<ResultColumn> &columns = model_->resultColumns();
        const int width = view_->viewport()->width();
        // The columns of digits first, at their designed share or their digits' width.
        int total = 0;
        for (const ResultColumn &c : columns)
            total += c.hidden ? 0 : c.width;
        std::vector<int> widths(columns.size(), 0);
        int rest = width;
        int restTotal = total;
        for (size_t c = 0; c < columns.size(); ++c) {
            // total <= 0 (every column hidden or of width 0) skips the division; every column then
            // stays at width 0.
            if (columns[c].hidden || !columns[c].minDigits || total <= 0)
                continue;
            widths[c] = std::max(columns[c].width * width / total, digitsWidth(columns[c].minDigits));
            rest -= widths[c];
            restTotal -= columns[c].width;
        }
        for (size_t c = 0; c < columns.size(); ++c) {
            view_->setColumnHidden(int(c), columns[c].hidden);
            if (columns[c].hidden)
                continue;
            // max(0, rest) keeps widths from going negative when the digit columns already take
            // more than the viewport.
            if (!widths[c] && restTotal > 0)
                widths[c] = columns[c].width * std::max(0, rest) / restTotal;
            view_->setColumnWidth(int(c), widths[c]);
        }
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Resize)
            fit();
        return QObject::eventFilter(watched, event);
    }

private:
    // The width of `digits` zeros in the view's font, plus the cell's margin on both sides and 4
    // pixels more.
    int digitsWidth(int digits) const
    {
        // The cell's own margins on both sides, as the style draws them.
        const int margin = view_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view_) + 1;
        return view_->fontMetrics().horizontalAdvance(QString(digits, QLatin1Char('0'))) + 2 * margin + 4;
    }

    QTableView *view_;
    ResultsModel *model_;
};

/// A double-click anywhere in the rows' area (below the last row too) and Enter open the
/// current row.
class RowOpener : public QObject {
public:
    RowOpener(QTableView *view, std::function<void()> open)
        : QObject(view), view_(view), viewport_(view->viewport()), open_(std::move(open))
    {
        view->installEventFilter(this);
        view->viewport()->installEventFilter(this);
    }

protected:
    // A left double-click on the viewport opens whatever row is current, even with no row under
    // the pointer, and is consumed. Return and Enter are consumed whether or not a row is current,
    // and open only when one is.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The viewport is compared, never asked for: events still come while the view is being destroyed.
        if (event->type() == QEvent::MouseButtonDblClick && watched == viewport_ &&
            static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            open_();
            return true;
        }
        if (event->type() == QEvent::KeyPress && watched == view_) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                if (view_->currentIndex().isValid())
                    open_();
                return true; // never the dialog's default button
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QTableView *view_;
    const QObject *viewport_;
    std::function<void()> open_;
};

} // namespace

// Rows are 18 pixels high, and that height sizes the first fetch: a view 400 pixels high at this
// call asks for 400/18 + 1 = 23 rows. The stretched last section takes up what ColumnFitter's
// integer division leaves over.
void setUpResultsView(QTableView *view, ResultsModel *model, std::function<void()> openRow)
{
    view->setModel(model);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->verticalHeader()->setVisible(false);
    view->verticalHeader()->setDefaultSectionSize(18);
    view->setStyleSheet(QStringLiteral("QTableView { background: white; }"));
    QHeaderView *header = view->horizontalHeader();
    header->setStretchLastSection(true);
    header->setHighlightSections(false);
    // No ordering chosen until a header is clicked: the query's own.
    header->setSortIndicator(-1, Qt::AscendingOrder);
    header->setSortIndicatorShown(true);
    header->setSectionsClickable(true);
    // A click on a column without a sort key puts the indicator back on the column of the model's
    // sortField (the last such column, or -1) in its direction. A sortable column goes ascending,
    // or descending when it is already the sort field ascending: clicks alternate ascending,
    // descending, ascending.
    QObject::connect(header, &QHeaderView::sectionClicked, view, [view, model, header](int section) {
        if (!model->sortable(section)) {
            // The header keeps showing the ordering that stands.
            int shown = -1;
            for (size_t c = 0; c < model->resultColumns().size(); ++c)
                if (!model->sortField().isEmpty() && model->resultColumns()[c].field == model->sortField())
                    shown = int(c);
            header->setSortIndicator(shown, model->sortDescending() ? Qt::DescendingOrder : Qt::AscendingOrder);
            return;
        }
        const bool again = model->sortField() == model->resultColumns()[size_t(section)].field;
        const Qt::SortOrder order = again && !model->sortDescending() ? Qt::DescendingOrder : Qt::AscendingOrder;
        header->setSortIndicator(section, order);
        model->sort(section, order);
        // The first row becomes current, so Enter opens the top of the new order.
        if (model->rowCount() > 0)
            view->setCurrentIndex(model->index(0, 0));
    });
    // The first fetch fills the grid's height, no more.
    model->setFirstBatch(view->height() / view->verticalHeader()->defaultSectionSize() + 1);
    QObject::connect(model, &ResultsModel::failed, view,
                     [view](const QString &text) { showError(view->window(), text); });
    new ColumnFitter(view, model);
    new RowOpener(view, std::move(openRow));
}

ResultsFooter::ResultsFooter(QTableView *view, int column, QWidget *parent)
    : QWidget(parent), view_(view), column_(column)
{
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, look::kFooter);
    setPalette(p);
    connect(view->horizontalHeader(), &QHeaderView::sectionResized, this, qOverload<>(&QWidget::update));
    connect(view->horizontalHeader(), &QHeaderView::geometriesChanged, this, qOverload<>(&QWidget::update));
}

void ResultsFooter::setText(const QString &text)
{
    text_ = text;
    update();
}

void ResultsFooter::setCount(const QString &count)
{
    count_ = count;
    update();
}

// The column's left edge, in viewport coordinates, is taken through the window's coordinates into
// the footer's own, so the footer may sit anywhere in the window; sectionViewportPosition already
// counts horizontal scrolling. Example: a section at viewport x 300, the viewport at window x 10,
// the footer at window x 0: x = 310.
void ResultsFooter::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(QColor(200, 200, 200));
    painter.drawLine(0, 0, width(), 0);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(rect().adjusted(4, 1, -4, 0), Qt::AlignLeft | Qt::AlignVCenter, count_);
    if (column_ < 0)
        return;
    const QHeaderView *header = view_->horizontalHeader();
    const QPoint at = view_->viewport()->mapTo(window(), QPoint(header->sectionViewportPosition(column_), 0));
    const int x = mapFrom(window(), at).x();
    const QRect cell(x, 1, header->sectionSize(column_), height() - 1);
    painter.drawText(cell.adjusted(2, 0, -4, 0), Qt::AlignRight | Qt::AlignVCenter, text_);
}

} // namespace tal
