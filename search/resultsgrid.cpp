#include "resultsgrid.h"
#include "ui/look/colours.h"

#include "ui/formkit/datasetgrid.h"
#include "ui/formkit/messages.h"

#include <QEvent>
#include <QHeaderView>
#include <QPainter>
#include <QTableView>

namespace tal {

ResultsModel::ResultsModel(std::vector<ResultColumn> columns, QObject *parent)
    : QAbstractTableModel(parent), columns_(std::move(columns))
{
}

void ResultsModel::open(db::Connection &connection, const QString &sql, const QVariantList &params)
{
    close();
    std::unique_ptr<db::Cursor> cursor = connection.openCursor(sql, params);
    std::vector<db::Row> first = cursor->fetch(firstBatch_);
    std::vector<int> index;
    for (const ResultColumn &c : columns_) {
        int at = -1;
        for (size_t i = 0; i < cursor->columns().size(); ++i)
            if (cursor->columns()[i].name.compare(c.field, Qt::CaseInsensitive) == 0)
                at = int(i);
        index.push_back(at);
    }
    beginResetModel();
    fieldIndex_ = std::move(index);
    cursor_ = std::move(cursor);
    rows_ = std::move(first);
    open_ = true;
    endResetModel();
}

void ResultsModel::close()
{
    beginResetModel();
    cursor_.reset();
    rows_.clear();
    rows_.shrink_to_fit();
    open_ = false;
    endResetModel();
}

QVariant ResultsModel::value(int row, const QString &field) const
{
    if (row < 0 || row >= int(rows_.size()))
        return {};
    for (size_t c = 0; c < columns_.size(); ++c)
        if (columns_[c].field.compare(field, Qt::CaseInsensitive) == 0 && fieldIndex_[c] >= 0)
            return rows_[size_t(row)].value(fieldIndex_[c]);
    return {};
}

void ResultsModel::setHeaderCaption(int column, const QString &caption)
{
    columns_[size_t(column)].caption = caption;
    emit headerDataChanged(Qt::Horizontal, column, column);
}

int ResultsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

int ResultsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(columns_.size());
}

QVariant ResultsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(rows_.size()))
        return {};
    const ResultColumn &c = columns_[size_t(index.column())];
    const int f = fieldIndex_[size_t(index.column())];
    const QVariant v = f < 0 ? QVariant() : rows_[size_t(index.row())].value(f);
    switch (role) {
    case Qt::DisplayRole:
        if (v.isNull())
            return QString();
        return c.money ? formatMoney(v.toDouble()) : v.toString();
    case Qt::EditRole:
        return v;
    case Qt::TextAlignmentRole:
        return c.money ? QVariant(int(Qt::AlignRight | Qt::AlignVCenter)) : QVariant();
    default:
        return {};
    }
}

QVariant ResultsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return {};
    const ResultColumn &c = columns_[size_t(section)];
    if (role == Qt::DisplayRole)
        return c.caption;
    if (role == Qt::TextAlignmentRole)
        return int((c.centredHeader ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter);
    return {};
}

bool ResultsModel::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && cursor_ && !cursor_->atEnd();
}

void ResultsModel::fetchMore(const QModelIndex &parent)
{
    if (!canFetchMore(parent))
        return;
    std::vector<db::Row> more;
    try {
        more = cursor_->fetch(kBatch);
    } catch (const db::DbError &e) {
        cursor_.reset(); // a broken cursor ends the list where it stands, and says why
        showError(nullptr, e.text());
        return;
    }
    if (more.empty())
        return;
    beginInsertRows({}, int(rows_.size()), int(rows_.size() + more.size()) - 1);
    for (db::Row &r : more)
        rows_.push_back(std::move(r));
    endInsertRows();
}

namespace {

/// Keeps the visible columns stretched over the grid's width, in the proportions of their designed widths.
class ColumnFitter : public QObject {
public:
    ColumnFitter(QTableView *view, ResultsModel *model) : QObject(view), view_(view), model_(model)
    {
        view->viewport()->installEventFilter(this);
        connect(model, &QAbstractItemModel::modelReset, this, &ColumnFitter::fit);
        fit();
    }
    void fit()
    {
        int total = 0;
        for (const ResultColumn &c : model_->resultColumns())
            total += c.hidden ? 0 : c.width;
        const int width = view_->viewport()->width();
        int c = 0;
        for (const ResultColumn &col : model_->resultColumns()) {
            view_->setColumnHidden(c, col.hidden);
            if (!col.hidden && total > 0)
                view_->setColumnWidth(c, col.width * width / total);
            ++c;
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
    QTableView *view_;
    ResultsModel *model_;
};

} // namespace

void setUpResultsView(QTableView *view, ResultsModel *model)
{
    view->setModel(model);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->verticalHeader()->setVisible(false);
    view->verticalHeader()->setDefaultSectionSize(18);
    view->setStyleSheet(QStringLiteral("QTableView { background: white; }"));
    view->horizontalHeader()->setStretchLastSection(true);
    view->horizontalHeader()->setHighlightSections(false);
    // The first fetch fills the grid's height, no more.
    model->setFirstBatch(view->height() / view->verticalHeader()->defaultSectionSize() + 1);
    new ColumnFitter(view, model);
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

void ResultsFooter::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(QColor(200, 200, 200));
    painter.drawLine(0, 0, width(), 0);
    const QHeaderView *header = view_->horizontalHeader();
    const QPoint at = view_->viewport()->mapTo(window(), QPoint(header->sectionViewportPosition(column_), 0));
    const int x = mapFrom(window(), at).x();
    const QRect cell(x, 1, header->sectionSize(column_), height() - 1);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(cell.adjusted(2, 0, -4, 0), Qt::AlignRight | Qt::AlignVCenter, text_);
}

} // namespace tal
