/*
 * Binds Qt editors to one field of a Dataset through a FieldLink. Each editor connects
 * Dataset::changed to its refresh, which reads the field's value and whether the dataset is
 * editing. Changes the user makes go to Dataset::setValue at once. The memo and the lookup box set
 * refreshing_ while they update themselves, so their own updates are not taken for user changes.
 * refuseAt moves the focus to an editor and throws Refusal to stop a save.
 */
#include "ui/formkit/boundeditors.h"

#include "ui/formkit/lookupcodes.h"
#include "data/db/valuetext.h"

#include <QKeyEvent>

namespace tal {

namespace {

QVariant textOrNull(const QString &text)
{
    // Empty text is stored as null, not as an empty string.
    return text.isEmpty() ? QVariant() : QVariant(text);
}

} // namespace

FieldLink::FieldLink(QWidget *editor, Dataset &dataset, QString field) : dataset_(&dataset), field_(std::move(field))
{
    // The field and the dataset are recorded as dynamic properties, so they can be read back from
    // the widget itself.
    editor->setProperty("dataField", field_);
    editor->setProperty("dataSet", QVariant::fromValue<QObject *>(&dataset));
}

void refuseAt(QWidget *editor)
{
    if (editor)
        editor->setFocus(Qt::OtherFocusReason);
    // The throw happens even when the editor is null.
    throw Refusal{};
}

// --- BoundLineEdit ----------------------------------------------------------------------------

BoundLineEdit::BoundLineEdit(Dataset &dataset, const QString &field, QWidget *parent)
    : QLineEdit(parent), link_(this, dataset, field)
{
    connect(&dataset, &Dataset::changed, this, &BoundLineEdit::refresh);
    // Numbers are read as typed; text that does not read reaches the dataset as it is, and the
    // save refuses it with a warning, so nothing typed silently becomes empty.
    connect(this, &QLineEdit::textEdited, this, [this](const QString &text) {
        const db::Column *c = link_.dataset().column(link_.field());
        // With no column description, the raw text is stored, or null when it is empty.
        link_.dataset().setValue(link_.field(), c ? typedValue(c->type, text) : textOrNull(text));
    });
    refresh();
}

void BoundLineEdit::setAlwaysReadOnly(bool on)
{
    alwaysReadOnly_ = on;
    refresh();
}

void BoundLineEdit::refresh()
{
    // The field is made read-only instead of blocked, and a read-only QLineEdit emits no
    // textEdited.
    setReadOnly(alwaysReadOnly_ || !link_.editable());
    const db::Column *c = link_.dataset().column(link_.field());
    // A maximum length is set only for text columns with a positive length; otherwise the previous
    // limit stays.
    if (c && c->type == db::ColumnType::Text && c->length > 0)
        setMaxLength(c->length);
    const QVariant v = link_.dataset().value(link_.field());
    // What the collector is typing stays as typed while it means the same value.
    if (c && v == typedValue(c->type, this->text()) && !v.isNull())
        return;
    const QString text = v.isNull()                        ? QString()
                         : v.typeId() == QMetaType::Double ? moneyEditText(v.toDouble())
                                                           : v.toString();
    if (text != this->text())
        setText(text);
}

// --- BoundMemo --------------------------------------------------------------------------------

BoundMemo::BoundMemo(Dataset &dataset, const QString &field, QWidget *parent)
    : QPlainTextEdit(parent), link_(this, dataset, field)
{
    setTabChangesFocus(true);
    connect(&dataset, &Dataset::changed, this, &BoundMemo::refresh);
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        // refreshing_ keeps refresh's setPlainText from being written back, and nothing is written
        // in browse state.
        if (!refreshing_ && link_.editable())
            link_.dataset().setValue(link_.field(), textOrNull(toPlainText()));
    });
    refresh();
}

void BoundMemo::refresh()
{
    setReadOnly(!link_.editable());
    const QVariant v = link_.dataset().value(link_.field());
    const QString text = v.isNull() ? QString() : v.toString();
    // Rewriting only when the text differs leaves the cursor and undo history alone when the text
    // already shown matches.
    if (text != toPlainText()) {
        refreshing_ = true;
        setPlainText(text);
        refreshing_ = false;
    }
}

// --- BoundCheckBox ----------------------------------------------------------------------------

BoundCheckBox::BoundCheckBox(Dataset &dataset, const QString &field, const QString &caption, QWidget *parent)
    : QCheckBox(caption, parent), link_(this, dataset, field)
{
    connect(&dataset, &Dataset::changed, this, &BoundCheckBox::refresh);
    refresh();
}

void BoundCheckBox::nextCheckState()
{
    // The box does not toggle itself. It stores the opposite value, and the check mark follows the
    // stored value in refresh.
    if (!link_.editable())
        return; // browse state: the click changes nothing
    link_.dataset().setValue(link_.field(), isChecked() ? 0 : 1);
}

void BoundCheckBox::refresh()
{
    // Only the value 1 shows as checked; null or any other number shows as unchecked.
    setChecked(link_.dataset().value(link_.field()).toInt() == 1);
}

// --- BoundLookupBox ---------------------------------------------------------------------------

BoundLookupBox::BoundLookupBox(Dataset &dataset, const QString &field, Dataset &lookup, QWidget *parent)
    : QComboBox(parent), link_(this, dataset, field), lookup_(&lookup)
{
    setEditable(false);
    connect(&dataset, &Dataset::changed, this, &BoundLookupBox::refresh);
    connect(&lookup, &Dataset::rowsReset, this, &BoundLookupBox::reloadList);
    connect(this, &QComboBox::activated, this, &BoundLookupBox::chosen);
    reloadList();
}

void BoundLookupBox::reloadList()
{
    refreshing_ = true;
    clear();
    const int id = lookup_->fieldIndex(QStringLiteral("ID"));
    const int text = lookup_->fieldIndex(QStringLiteral("DESCRICAO"));
    // If the lookup lacks an ID or DESCRICAO field, the list stays empty. Each item carries its
    // row's ID as its data.
    for (int i = 0; id >= 0 && text >= 0 && i < lookup_->rowCount(); ++i)
        addItem(lookup_->rowAt(i).value(text).toString(), lookup_->rowAt(i).value(id));
    refreshing_ = false;
    refresh();
}

void BoundLookupBox::refresh()
{
    const int at = lookupRow(*this, link_.dataset().value(link_.field()));
    if (at != currentIndex()) {
        refreshing_ = true;
        setCurrentIndex(at); // -1 shows nothing: no code, or one the list does not hold
        refreshing_ = false;
    }
}

void BoundLookupBox::chosen(int index)
{
    if (refreshing_ || !link_.editable())
        return;
    link_.dataset().setValue(link_.field(), lookupCode(itemData(index), link_.dataset().column(link_.field())));
}

void BoundLookupBox::showPopup()
{
    if (link_.editable())
        QComboBox::showPopup();
}

void BoundLookupBox::keyPressEvent(QKeyEvent *event)
{
    if (!link_.editable()) {
        event->ignore(); // browse state: the list refuses every change
        return;
    }
    // Delete or Backspace sets the code to null, which leaves the list showing nothing.
    if (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) {
        link_.dataset().setValue(link_.field(), QVariant());
        return;
    }
    QComboBox::keyPressEvent(event);
}

void BoundLookupBox::wheelEvent(QWheelEvent *event)
{
    // In browse state the wheel is not passed to the combo box, so scrolling over it cannot change
    // the choice.
    if (link_.editable())
        QComboBox::wheelEvent(event);
}

} // namespace tal
