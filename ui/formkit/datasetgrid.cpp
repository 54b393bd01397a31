#include "ui/formkit/datasetgrid.h"
#include "ui/formkit/guard.h"

#include "data/auth/session.h"

#include "ui/formkit/messages.h"
#include "ui/formkit/recordbar.h"
#include "data/db/valuetext.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTableView>
#include <QToolTip>

namespace tal {

DatasetModel::DatasetModel(Dataset &dataset, std::vector<GridColumn> columns, QObject *parent)
    : QAbstractTableModel(parent), dataset_(&dataset), columns_(std::move(columns))
{
    for (const GridColumn &c : columns_)
        dataset.setCaption(c.field, c.caption);
    connect(&dataset, &Dataset::rowsReset, this, [this] {
        beginResetModel();
        endResetModel();
    });
    connect(&dataset, &Dataset::changed, this, [this] {
        const int r = dataset_->currentIndex();
        if (r >= 0 && r < rowCount())
            emit dataChanged(index(r, 0), index(r, columnCount() - 1));
    });
    for (const GridColumn &c : columns_)
        if (c.lookup)
            connect(c.lookup, &Dataset::rowsReset, this, [this] {
                if (rowCount() > 0)
                    emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
            });
}

int DatasetModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !dataset_ ? 0 : dataset_->rowCount();
}

int DatasetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(columns_.size());
}

double DatasetModel::sum(const QString &field) const
{
    const int f = dataset_->fieldIndex(field);
    double total = 0;
    for (int r = 0; f >= 0 && r < dataset_->rowCount(); ++r)
        total += dataset_->rowAt(r).value(f).toDouble();
    return total;
}

QVariant DatasetModel::displayValue(const GridColumn &c, const QVariant &v) const
{
    if (v.isNull())
        return QString();
    if (c.lookup)
        return lookupText(*c.lookup, v); // a code the list does not hold shows nothing
    if (v.typeId() == QMetaType::QString)
        return v.toString(); // text typed into a number or date cell that did not read: shown as typed
    switch (c.kind) {
    case GridColumn::Kind::Money:
        return formatMoney(v.toDouble());
    case GridColumn::Kind::Date:
        return formatDate(v.toDate());
    default:
        return v.toString();
    }
}

QVariant DatasetModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !dataset_)
        return {};
    const GridColumn &c = columns_[size_t(index.column())];
    const int f = dataset_->fieldIndex(c.field);
    const QVariant v = f < 0 ? QVariant() : dataset_->rowAt(index.row()).value(f);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole: // the delegate shows it only when the cell is too narrow for the text
        return displayValue(c, v);
    case Qt::EditRole:
        return v;
    case Qt::TextAlignmentRole:
        return c.kind == GridColumn::Kind::Money || c.kind == GridColumn::Kind::Integer
                   ? QVariant(int(Qt::AlignRight | Qt::AlignVCenter))
                   : QVariant();
    default:
        return {};
    }
}

QVariant DatasetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section < columnCount())
        return columns_[size_t(section)].caption;
    return {};
}

Qt::ItemFlags DatasetModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (!index.isValid() || !dataset_)
        return f; // the root, or a model whose dataset is gone
    const bool current = index.row() == dataset_->currentIndex();
    if (current && !columns_[size_t(index.column())].readOnly &&
        (dataset_->isEditing() || (autoEdit_ && dataset_->state() == Dataset::State::Browse)))
        f |= Qt::ItemIsEditable;
    return f;
}

bool DatasetModel::mayType(QWidget *parent) const
{
    return dataset_->isEditing() || permitted(Right::Edit, parent, dataset_->connection());
}

bool DatasetModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    if (!dataset_->isEditing()) {
        // A grid that starts editing when typed into: the same right as "Editar", read when the
        // cell opened (mayType) and refused with its warning there; here, while an editor commits,
        // no box may be shown, for it would close and delete that editor under its own commit.
        if (!session().rights.edit)
            return false;
        dataset_->edit();
    }
    const GridColumn &c = columns_[size_t(index.column())];
    if (sameText(value, dataset_->value(c.field)))
        return true;
    dataset_->setValue(c.field, value);
    return true;
}

bool DatasetModel::sameText(const QVariant &a, const QVariant &b)
{
    return a.isNull() == b.isNull() && (a.isNull() || a.toString() == b.toString());
}

// --- delegate ---------------------------------------------------------------------------------

namespace {

const char *const kInitialText = "talInitialText";

bool isTabKey(const QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<const QKeyEvent *>(event)->key();
    return key == Qt::Key_Tab || key == Qt::Key_Backtab;
}

bool isCommitKey(const QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<const QKeyEvent *>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Tab || key == Qt::Key_Backtab;
}

} // namespace

db::ColumnType DatasetDelegate::valueType(const QModelIndex &index)
{
    const auto *model = qobject_cast<const DatasetModel *>(index.model());
    const GridColumn &c = model->gridColumn(index.column());
    if (const db::Column *col = model->dataset().column(c.field))
        return col->type;
    switch (c.kind) {
    case GridColumn::Kind::Integer:
        return db::ColumnType::Integer;
    case GridColumn::Kind::Money:
        return db::ColumnType::Double;
    case GridColumn::Kind::Date:
        return db::ColumnType::Date;
    default:
        return db::ColumnType::Text;
    }
}

QString DatasetDelegate::editText(const QVariant &value, const GridColumn &column)
{
    if (value.isNull())
        return {};
    if (value.typeId() == QMetaType::QString)
        return value.toString(); // as typed, also when it did not read
    switch (column.kind) {
    case GridColumn::Kind::Money:
        return moneyEditText(value.toDouble());
    case GridColumn::Kind::Date:
        return formatDate(value.toDate());
    default:
        return value.toString();
    }
}

QWidget *DatasetDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                       const QModelIndex &index) const
{
    const auto *model = qobject_cast<const DatasetModel *>(index.model());
    // Typing that would start an edit is refused at its first key, before anything is typed.
    if (!model->mayType(parent->window()))
        return nullptr;
    const GridColumn &c = model->gridColumn(index.column());
    if (c.lookup) {
        auto *box = new QComboBox(parent);
        const int id = c.lookup->fieldIndex(QStringLiteral("ID"));
        const int text = c.lookup->fieldIndex(QStringLiteral("DESCRICAO"));
        for (int r = 0; id >= 0 && text >= 0 && r < c.lookup->rowCount(); ++r)
            box->addItem(c.lookup->rowAt(r).value(text).toString(), c.lookup->rowAt(r).value(id));
        return box;
    }
    // Every other cell is typed as text and read when it is committed: an amount, a date or a
    // quantity the collector did not touch is never rewritten. A text longer than its column is
    // refused then, with the column's length, rather than cut while typed or pasted.
    auto *line = new QLineEdit(parent);
    line->setFrame(false);
    if (c.kind == GridColumn::Kind::Money || c.kind == GridColumn::Kind::Integer)
        line->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    if (c.kind == GridColumn::Kind::Date) {
        QString hint = dateFormat();
        hint.replace(QLatin1Char('M'), QLatin1Char('m')).replace(QLatin1Char('y'), QLatin1Char('a'));
        line->setPlaceholderText(hint);
    }
    Q_UNUSED(option);
    return line;
}

void DatasetDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    const QVariant v = index.data(Qt::EditRole);
    if (auto *box = qobject_cast<QComboBox *>(editor)) {
        box->setCurrentIndex(lookupRow(*box, v));
        box->setProperty(kInitialText, box->currentIndex());
    } else if (auto *line = qobject_cast<QLineEdit *>(editor)) {
        const auto *model = qobject_cast<const DatasetModel *>(index.model());
        const QString text = editText(v, model->gridColumn(index.column()));
        line->setText(text);
        line->setProperty(kInitialText, text);
    }
}

void DatasetDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    const auto *m = qobject_cast<const DatasetModel *>(model);
    const db::Column *col = m->dataset().column(m->gridColumn(index.column()).field);
    if (auto *box = qobject_cast<QComboBox *>(editor)) {
        if (box->currentIndex() == box->property(kInitialText).toInt())
            return; // passing through changes nothing
        model->setData(index, box->currentIndex() < 0 ? QVariant() : lookupCode(box->currentData(), col), Qt::EditRole);
    } else if (auto *line = qobject_cast<QLineEdit *>(editor)) {
        if (line->text() == line->property(kInitialText).toString())
            return;
        model->setData(index, typedValue(valueType(index), line->text()), Qt::EditRole);
    }
}

bool DatasetDelegate::acceptEditor(QWidget *editor) const
{
    auto *line = qobject_cast<QLineEdit *>(editor);
    auto *view = qobject_cast<QAbstractItemView *>(parent());
    if (!line || !view || line->text() == line->property(kInitialText).toString())
        return true;
    const QModelIndex at = view->currentIndex();
    const auto *model = qobject_cast<const DatasetModel *>(at.model());
    if (!model)
        return true;
    const GridColumn &column = model->gridColumn(at.column());
    QString problem = typedValueProblem(valueType(at), line->text(), column.caption);
    if (const db::Column *col = model->dataset().column(column.field); problem.isEmpty() && col)
        problem = textLengthProblem(*col, line->text(), column.caption);
    if (problem.isEmpty())
        return true;
    // The warning takes the focus, which would close the cell (and delete its editor) while the box
    // is shown: the cell stays open through it, and whatever happened meanwhile, the collector comes
    // back to the same cell with what he typed.
    const QPointer<const DatasetDelegate> self(this);
    const QPointer<QLineEdit> guarded(line);
    const QPointer<QAbstractItemView> guardedView(view);
    const QPersistentModelIndex cell(at);
    const QString typed = line->text();
    const QString initial = line->property(kInitialText).toString();
    refusing_ = line;
    warn(view->window(), problem);
    if (!self)
        return false; // the grid went away with its window
    refusing_ = nullptr;
    if (guarded) {
        guarded->setFocus(Qt::OtherFocusReason);
    } else if (guardedView && cell.isValid()) {
        guardedView->setFocus(Qt::OtherFocusReason);
        guardedView->setCurrentIndex(cell);
        guardedView->edit(cell);
        if (auto *reopened = qobject_cast<QLineEdit *>(guardedView->indexWidget(cell))) {
            reopened->setProperty(kInitialText, initial);
            reopened->setText(typed);
            reopened->setFocus(Qt::OtherFocusReason);
        }
    }
    return false;
}

bool DatasetDelegate::eventFilter(QObject *object, QEvent *event)
{
    // The cell being refused keeps its editor while the warning has the focus.
    if (event->type() == QEvent::FocusOut && object == refusing_)
        return false;
    // A number or date that does not read is refused where it was typed, the text kept.
    if (isCommitKey(event) && !acceptEditor(qobject_cast<QWidget *>(object)))
        return true;
    if (isTabKey(event)) {
        // Tab takes what was typed and leaves the grid, as it does from a cell that is not open.
        auto *editor = qobject_cast<QWidget *>(object);
        auto *view = qobject_cast<QAbstractItemView *>(parent());
        const auto *key = static_cast<const QKeyEvent *>(event);
        const bool back = key->key() == Qt::Key_Backtab || key->modifiers().testFlag(Qt::ShiftModifier);
        emit commitData(editor);
        emit closeEditor(editor, QAbstractItemDelegate::NoHint);
        if (view) {
            view->setFocus(Qt::OtherFocusReason);
            QKeyEvent leave(QEvent::KeyPress, back ? Qt::Key_Backtab : Qt::Key_Tab,
                            back ? Qt::ShiftModifier : Qt::NoModifier);
            QCoreApplication::sendEvent(view, &leave);
        }
        return true;
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

bool DatasetDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                const QModelIndex &index)
{
    if (event->type() != QEvent::ToolTip || !index.isValid())
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    // The whole text, only when the cell shows part of it.
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    const QString text = index.data(Qt::ToolTipRole).toString();
    const QStyle *style = view->style();
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
    const bool clipped = !text.isEmpty() && cell.fontMetrics.horizontalAdvance(text) > option.rect.width() - 2 * margin;
    if (clipped)
        QToolTip::showText(event->globalPos(), text, view->viewport(), option.rect);
    else
        QToolTip::hideText();
    return true;
}

// --- binding ----------------------------------------------------------------------------------

void bindGrid(QTableView *view, DatasetModel *model)
{
    view->setModel(model);
    // Tab and Shift+Tab leave the grid for the next and previous control; arrows move between cells.
    view->setTabKeyNavigation(false);
    // The grid's frame shows whether the focus is in it, in a cell's editor too (see editStyleSheet()).
    QObject::connect(qApp, &QApplication::focusChanged, view, [view](QWidget *, QWidget *now) {
        const bool inside = now && (now == view || view->isAncestorOf(now));
        if (view->property("focusInside").toBool() == inside)
            return;
        view->setProperty("focusInside", inside);
        view->style()->unpolish(view);
        view->style()->polish(view);
        view->update();
    });
    view->setItemDelegate(new DatasetDelegate(view));
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                          QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    view->verticalHeader()->setVisible(false);
    for (int c = 0; c < model->columnCount(); ++c)
        view->setColumnWidth(c, model->gridColumn(c).width);

    Dataset *ds = &model->dataset();
    auto follow = [view, ds] {
        const int r = ds->currentIndex();
        if (r >= 0 && view->currentIndex().row() != r)
            view->setCurrentIndex(view->model()->index(r, std::max(0, view->currentIndex().column())));
    };
    QObject::connect(ds, &Dataset::changed, view, follow);
    // A save takes what is typed in a cell still open (the click on "Guardar" may not take the focus).
    QObject::connect(ds, &Dataset::aboutToPost, view, [view] {
        if (QWidget *editor = view->indexWidget(view->currentIndex()))
            emit view->itemDelegate()->commitData(editor);
    });
    QObject::connect(ds, &Dataset::rowsReset, view, follow);
    QObject::connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, view,
                     [view, ds, follow](const QModelIndex &now) {
                         if (!now.isValid() || now.row() == ds->currentIndex())
                             return;
                         guard(view->window(), [&] { ds->moveTo(now.row()); });
                         follow(); // a refused move puts the view back on the dataset's row
                     });
    follow();
}

} // namespace tal
