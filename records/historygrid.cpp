#include "historygrid.h"
#include "ui/look/colours.h"

#include "ui/formkit/gridexport.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <numeric>

namespace tal {

namespace {

bool isEnter(const QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<const QKeyEvent *>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

} // namespace

// --- HistoryDelegate ------------------------------------------------------------------------

bool HistoryDelegate::eventFilter(QObject *editor, QEvent *event)
{
    if (isEnter(event)) {
        auto *w = qobject_cast<QWidget *>(editor);
        if (!acceptEditor(w))
            return true; // stays in the cell with what was typed
        emit commitData(w);
        // The next cell, and from a row's last cell the next row's first; the last cell of the
        // last row leads nowhere (the view itself would wrap round to the first row).
        const auto *view = qobject_cast<const QAbstractItemView *>(parent());
        const QModelIndex at = view ? view->currentIndex() : QModelIndex();
        const bool lastCell =
            at.isValid() && at.row() + 1 >= at.model()->rowCount() && at.column() + 1 >= at.model()->columnCount();
        emit closeEditor(w, lastCell ? QAbstractItemDelegate::NoHint : QAbstractItemDelegate::EditNextItem);
        return true;
    }
    return DatasetDelegate::eventFilter(editor, event);
}

// --- HistoryGrid ----------------------------------------------------------------------------

HistoryGrid::HistoryGrid(Dataset &history, std::vector<GridColumn> columns, const QString &footerField, QWidget *parent)
    : QWidget(parent), view_(new QTableView(this)), footer_(new QWidget(this)), total_(new QLabel(footer_)),
      footerField_(footerField)
{
    for (size_t c = 0; c < columns.size(); ++c) {
        proportions_.push_back(columns[c].width);
        if (columns[c].field == footerField)
            footerColumn_ = int(c);
    }
    model_ = new DatasetModel(history, std::move(columns), this);
    bindGrid(view_, model_);
    addExportMenu(view_, QStringLiteral("historico"));
    QAbstractItemDelegate *shared = view_->itemDelegate();
    view_->setItemDelegate(new HistoryDelegate(view_));
    delete shared;

    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    view_->setFont(font);
    // The captions in a narrower, slightly smaller face, so that each reads whole at its column's share.
    QFont headerFont(QStringLiteral("Arial"));
    headerFont.setPixelSize(10);
    view_->horizontalHeader()->setFont(headerFont);
    view_->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    view_->horizontalHeader()->setHighlightSections(false);
    view_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    view_->horizontalHeader()->setStretchLastSection(false);
    view_->horizontalHeader()->installEventFilter(this);
    view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    view_->verticalHeader()->setDefaultSectionSize(20);
    view_->setWordWrap(false);
    // White, and the selected row in the accent colour while the grid does not have the focus.
    QPalette pal = view_->palette();
    pal.setColor(QPalette::Base, Qt::white);
    pal.setColor(QPalette::Inactive, QPalette::Highlight, look::kAccent);
    pal.setColor(QPalette::Inactive, QPalette::HighlightedText, Qt::white);
    view_->setPalette(pal);
    view_->installEventFilter(this);
    view_->viewport()->installEventFilter(this);

    footer_->setFixedHeight(20);
    footer_->setAutoFillBackground(true);
    QPalette fp = footer_->palette();
    fp.setColor(QPalette::Window, look::kFooter);
    footer_->setPalette(fp);
    total_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(view_, 1);
    layout->addWidget(footer_);

    connect(view_->horizontalHeader(), &QHeaderView::sectionResized, this, &HistoryGrid::placeFooter);
    connect(view_->horizontalHeader(), &QHeaderView::geometriesChanged, this, &HistoryGrid::placeFooter);
    connect(view_->horizontalScrollBar(), &QScrollBar::valueChanged, this, &HistoryGrid::placeFooter);
    connect(&history, &Dataset::rowsReset, this, &HistoryGrid::updateFooter);
    connect(&history, &Dataset::changed, this, &HistoryGrid::updateFooter);
    updateFooter();
}

QString HistoryGrid::footerText() const
{
    return total_->text();
}

void HistoryGrid::updateFooter()
{
    total_->setText(formatMoney(model_->sum(footerField_)));
}

void HistoryGrid::fitColumns()
{
    // The widths are proportions: together the columns fill the grid's width. A column too narrow
    // for its caption (a large system font) is widened to it, and the grid then scrolls sideways.
    const int available = view_->viewport()->width();
    const int whole = std::accumulate(proportions_.begin(), proportions_.end(), 0);
    if (available <= 0 || whole <= 0)
        return;
    const QHeaderView *header = view_->horizontalHeader();
    int used = 0;
    for (size_t c = 0; c < proportions_.size(); ++c) {
        const int share = c + 1 == proportions_.size() ? available - used : available * proportions_[c] / whole;
        const int w = std::max(share, header->sectionSizeHint(int(c)));
        view_->setColumnWidth(int(c), w);
        used += w;
    }
}

void HistoryGrid::placeFooter()
{
    if (footerColumn_ < 0)
        return;
    const QHeaderView *header = view_->horizontalHeader();
    const int x = view_->viewport()->mapTo(this, QPoint(header->sectionViewportPosition(footerColumn_), 0)).x();
    total_->setGeometry(x, 0, header->sectionSize(footerColumn_) - 4, footer_->height());
}

void HistoryGrid::moveToNextCell()
{
    const QModelIndex at = view_->currentIndex();
    if (!at.isValid()) {
        if (model_->rowCount() > 0)
            view_->setCurrentIndex(model_->index(0, 0));
        return;
    }
    if (at.column() + 1 < model_->columnCount())
        view_->setCurrentIndex(model_->index(at.row(), at.column() + 1));
    else if (at.row() + 1 < model_->rowCount())
        view_->setCurrentIndex(model_->index(at.row() + 1, 0));
}

bool HistoryGrid::eventFilter(QObject *watched, QEvent *event)
{
    // The event's type first: the view is not asked for its parts while it is being destroyed.
    if ((event->type() == QEvent::Resize && watched == view_->viewport()) ||
        (event->type() == QEvent::FontChange && watched == view_->horizontalHeader())) {
        fitColumns();
        placeFooter();
    } else if (watched == view_ && isEnter(event)) {
        moveToNextCell();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace tal
