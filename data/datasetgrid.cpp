/*
 * Shows a Dataset in a QTableView and lets the user edit it in place. DatasetModel maps each
 * GridColumn to a field of the dataset's rows and turns raw values into display text: a lookup
 * description, money, a short date or plain text. DatasetDelegate builds the editor for a column,
 * fills it from the raw value and parses the result back into setData. Only the dataset's current
 * row is ever editable, and setData starts an edit on the dataset when it is not already editing
 * and the Edit right allows it. bindGrid wires model and delegate to the view and keeps the view's
 * current row and the dataset's current row in step in both directions.
 */
#include "datasetgrid.h"

#include "data/recordbar.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>

namespace tal {

// Fixed to two decimals in the system locale, with its group and decimal separators; under an
// English locale 1234.5 becomes "1,234.50".
QString formatMoney(double value)
{
    return QLocale::system().toString(value, 'f', 2);
}

DatasetModel::DatasetModel(Dataset &dataset, std::vector<GridColumn> columns, QObject *parent)
    : QAbstractTableModel(parent), dataset_(&dataset), columns_(std::move(columns))
{
    // A reset of the dataset's rows invalidates every index, so the model resets as a whole
    // instead of reporting changed rows.
    connect(&dataset, &Dataset::rowsReset, this, [this] {
        beginResetModel();
        endResetModel();
    });
    // Only the current row is repainted, since it is the only row edits reach; a current index of
    // -1 or past the end is ignored.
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
    // Child indexes get no rows, keeping the table flat, and a model without a dataset shows no
    // rows.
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
    // A null value shows as empty text in every column, before any lookup or formatting.
    if (v.isNull())
        return QString();
    if (c.lookup) {
        const int id = c.lookup->fieldIndex(QStringLiteral("ID"));
        const int text = c.lookup->fieldIndex(QStringLiteral("DESCRICAO"));
        bool ok = false;
        // The code is read from the value's text, trimmed, so both the string " 7" and the integer
        // 7 match the lookup row whose ID is 7.
        const int code = v.toString().trimmed().toInt(&ok);
        // The scan is linear over the lookup's rows and stops at the first matching ID; text that
        // is no integer, or a lookup without an ID field, goes straight to the empty result.
        for (int r = 0; ok && id >= 0 && r < c.lookup->rowCount(); ++r)
            if (c.lookup->rowAt(r).value(id).toInt() == code)
                return c.lookup->rowAt(r).value(text);
        return QString(); // a code the list does not hold shows nothing
    }
    switch (c.kind) {
    case GridColumn::Kind::Money:
        return formatMoney(v.toDouble());
    case GridColumn::Kind::Date:
        return QLocale::system().toString(v.toDate(), QLocale::ShortFormat);
    default:
        return v.toString();
    }
}

QVariant DatasetModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !dataset_)
        return {};
    // Columns are addressed by the view's column number, so columns_ fixes the grid's column order
    // independently of the dataset's field order.
    const GridColumn &c = columns_[size_t(index.column())];
    const int f = dataset_->fieldIndex(c.field);
    // A column whose field the dataset lacks reads as null and so shows as empty.
    const QVariant v = f < 0 ? QVariant() : dataset_->rowAt(index.row()).value(f);
    switch (role) {
    case Qt::DisplayRole:
        return displayValue(c, v);
    case Qt::EditRole:
        return v;
    // Money and Integer columns are right-aligned; other kinds leave alignment to the view.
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
    // A cell is editable only in the dataset's current row of a writable column, and only while
    // the dataset is editing or, with autoEdit_, while it is browsing so that typing may start the
    // edit.
    const bool current = index.row() == dataset_->currentIndex();
    if (current && !columns_[size_t(index.column())].readOnly &&
        (dataset_->isEditing() || (autoEdit_ && dataset_->state() == Dataset::State::Browse)))
        f |= Qt::ItemIsEditable;
    return f;
}

bool DatasetModel::mayType(QWidget *parent) const
{
    // A dataset already editing needs no right; otherwise the Edit right is checked against
    // `parent`, the window the delegate passes in.
    return dataset_->isEditing() || permitted(Right::Edit, parent);
}

bool DatasetModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // Flags are checked again here, so a write to another row or a read-only column is refused
    // whoever calls setData.
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    if (!dataset_->isEditing()) {
        // A grid that starts editing when typed into: the same right as "Editar".
        if (!permitted(Right::Edit, nullptr))
            return false;
        // The edit starts only after the right is granted, so a refused right leaves the dataset
        // browsing.
        dataset_->edit();
    }
    const GridColumn &c = columns_[size_t(index.column())];
    // An unchanged value returns true without calling setValue, so opening and closing an editor
    // alone writes nothing to the dataset.
    if (sameText(value, dataset_->value(c.field)))
        return true;
    dataset_->setValue(c.field, value);
    return true;
}

bool DatasetModel::sameText(const QVariant &a, const QVariant &b)
{
    // Two nulls compare equal and a null never equals a non-null, even an empty string; otherwise
    // the texts decide, so the integer 5 and the string "5" count as the same.
    return a.isNull() == b.isNull() && (a.isNull() || a.toString() == b.toString());
}

// --- delegate ---------------------------------------------------------------------------------

QWidget *DatasetDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                       const QModelIndex &index) const
{
    // The delegate works only with a DatasetModel.
    const auto *model = qobject_cast<const DatasetModel *>(index.model());
    // Typing that would start an edit is refused at its first key, before anything is typed.
    if (!model->mayType(parent->window()))
        return nullptr;
    const GridColumn &c = model->gridColumn(index.column());
    if (c.lookup) {
        auto *box = new QComboBox(parent);
        const int id = c.lookup->fieldIndex(QStringLiteral("ID"));
        const int text = c.lookup->fieldIndex(QStringLiteral("DESCRICAO"));
        // Each item shows the description and carries the ID as its data; a lookup lacking either
        // field yields an empty box.
        for (int r = 0; id >= 0 && text >= 0 && r < c.lookup->rowCount(); ++r)
            box->addItem(c.lookup->rowAt(r).value(text).toString(), c.lookup->rowAt(r).value(id));
        return box;
    }
    if (c.kind == GridColumn::Kind::Date) {
        auto *date = new QDateEdit(parent);
        date->setCalendarPopup(true);
        // The editor uses the same short date format the display role uses.
        date->setDisplayFormat(QLocale::system().dateFormat(QLocale::ShortFormat));
        return date;
    }
    auto *line = new QLineEdit(parent);
    const db::Column *col = model->dataset().column(c.field);
    // Text columns with a declared length cap typing at that length; other types take any length.
    if (col && col->type == db::ColumnType::Text && col->length > 0)
        line->setMaxLength(col->length);
    Q_UNUSED(option);
    return line;
}

void DatasetDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    const QVariant v = index.data(Qt::EditRole);
    if (auto *box = qobject_cast<QComboBox *>(editor)) {
        bool ok = false;
        const int code = v.toString().trimmed().toInt(&ok);
        // findData returns -1 for a code the list lacks, leaving the box with no selection, just
        // as a value that is no integer does.
        box->setCurrentIndex(ok ? box->findData(code) : -1);
    } else if (auto *date = qobject_cast<QDateEdit *>(editor)) {
        // An empty date opens the editor on today.
        date->setDate(v.isNull() ? QDate::currentDate() : v.toDate());
    } else if (auto *line = qobject_cast<QLineEdit *>(editor)) {
        const auto *model = qobject_cast<const DatasetModel *>(index.model());
        const bool money = model->gridColumn(index.column()).kind == GridColumn::Kind::Money;
        line->setText(v.isNull() ? QString() : money ? QLocale::system().toString(v.toDouble()) : v.toString());
    }
}

void DatasetDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    const auto *m = qobject_cast<const DatasetModel *>(model);
    const GridColumn &c = m->gridColumn(index.column());
    const db::Column *col = m->dataset().column(c.field);
    QVariant value;
    if (auto *box = qobject_cast<QComboBox *>(editor)) {
        if (box->currentIndex() >= 0) {
            const int id = box->currentData().toInt();
            // A Text column stores the chosen ID as text, e.g. "7", any other column as an int; a
            // box with no selection stores null.
            value = col && col->type == db::ColumnType::Text ? QVariant(QString::number(id)) : QVariant(id);
        }
    } else if (auto *date = qobject_cast<QDateEdit *>(editor)) {
        value = date->date();
    } else if (auto *line = qobject_cast<QLineEdit *>(editor)) {
        const QString text = line->text().trimmed();
        // Empty text after trimming counts as unparsed, so a cleared Money or Integer cell becomes
        // null rather than 0.
        bool ok = !text.isEmpty();
        if (c.kind == GridColumn::Kind::Money) {
            const double d = QLocale::system().toDouble(text, &ok);
            value = ok ? QVariant(d) : QVariant();
        } else if (c.kind == GridColumn::Kind::Integer) {
            const int n = text.toInt(&ok);
            value = ok ? QVariant(n) : QVariant();
        } else {
            // Other kinds keep the text untrimmed; only a completely empty editor gives null, so "
            // " is stored as spaces.
            value = line->text().isEmpty() ? QVariant() : QVariant(line->text());
        }
    }
    // setData checks flags and rights again and skips values whose text is unchanged.
    model->setData(index, value, Qt::EditRole);
}

// --- binding ----------------------------------------------------------------------------------

void bindGrid(QTableView *view, DatasetModel *model)
{
    view->setModel(model);
    view->setItemDelegate(new DatasetDelegate(view));
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    // AnyKeyPressed lets typing open an editor, which is why createEditor asks mayType before
    // building one.
    view->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                          QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    view->verticalHeader()->setVisible(false);
    for (int c = 0; c < model->columnCount(); ++c)
        view->setColumnWidth(c, model->gridColumn(c).width);

    Dataset *ds = &model->dataset();
    // Moves the view to the dataset's current row, keeping the current column or taking column 0
    // when none; it does nothing when the dataset has no current row or the view is already there,
    // which keeps it from re-triggering currentRowChanged in a loop.
    auto follow = [view, ds] {
        const int r = ds->currentIndex();
        if (r >= 0 && view->currentIndex().row() != r)
            view->setCurrentIndex(view->model()->index(r, std::max(0, view->currentIndex().column())));
    };
    QObject::connect(ds, &Dataset::changed, view, follow);
    QObject::connect(ds, &Dataset::rowsReset, view, follow);
    QObject::connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, view,
                     [view, ds, follow](const QModelIndex &now) {
                         // Invalid indexes and moves onto the row the dataset already holds need
                         // no move.
                         if (!now.isValid() || now.row() == ds->currentIndex())
                             return;
                         guard(view->window(), [&] { ds->moveTo(now.row()); });
                         follow(); // a refused move puts the view back on the dataset's row
                     });
    // Places the view on the dataset's row as soon as it is bound.
    follow();
}

} // namespace tal
