/*
 * CriteriaListBox is a drop-down that keeps each entry's key as item data, and CriteriaGrid is a
 * framed vertical layout of captioned rows. The grid's layout ends in a stretch, and each add
 * inserts above it so rows stack from the top. addRow builds a caption label and an editor in a
 * row widget and records both under the row's name. value, filled, description and clear then find
 * the editor by that name and act by its type, a line edit or a list box. The grid filters every
 * editor's key presses, so Enter in any row emits submitted.
 */
#include "criteriagrid.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>
#include <QAbstractItemView>
#include <QWheelEvent>

namespace tal {

namespace {

// Height in pixels of every category, caption and editor row; each indent level moves a caption 14
// pixels right.
constexpr int kRowHeight = 19;
constexpr int kIndent = 14;

/// A caption wider than its column is drawn in smaller letters rather than cut off.
void fitCaption(QLabel *label, int width)
{
    // Starts from the parent's font, so a later refit after setCaption begins at full size again
    // rather than from the label's shrunk font.
    QFont f = label->parentWidget() ? label->parentWidget()->font() : label->font();
    // Example: width 125 at level 0 has a left margin of 3, so room is 125 - 3 - 0 - 2 = 120.
    const int room = width - label->contentsMargins().left() - label->contentsMargins().right() - 2;
    // Shrinks half a point at a time until the text fits, but never below 6 points.
    while (QFontMetrics(f).horizontalAdvance(label->text()) > room && f.pointSizeF() > 6)
        f.setPointSizeF(f.pointSizeF() - 0.5);
    label->setFont(f);
}

} // namespace

// --- list rows ------------------------------------------------------------------------------

CriteriaListBox::CriteriaListBox(QWidget *parent) : QComboBox(parent)
{
    setEditable(false);
    // No entry chosen at first, so the row has no value.
    setCurrentIndex(-1);
    setFocusPolicy(Qt::StrongFocus); // the wheel passing over it takes no focus either
}

void CriteriaListBox::wheelEvent(QWheelEvent *event)
{
    // While the popup is open the wheel moves through its entries as usual.
    if (view()->isVisible()) {
        QComboBox::wheelEvent(event);
        return;
    }
    // Ignoring the event passes it to the parent, so the grid around it scrolls and the choice
    // stays unchanged.
    event->ignore(); // on to the grid around it
}

void CriteriaListBox::fill(const Dataset &lookup)
{
    clear();
    // Columns are found by name; if either is missing, the loop does not run and the list stays
    // empty.
    const int id = lookup.fieldIndex(QStringLiteral("ID"));
    const int text = lookup.fieldIndex(QStringLiteral("DESCRICAO"));
    for (int r = 0; id >= 0 && text >= 0 && r < lookup.rowCount(); ++r)
        addItem(lookup.rowAt(r).value(text).toString(), lookup.rowAt(r).value(id));
    // Adding the first entry to an empty combo box makes it current, so the choice is cleared
    // again here.
    setCurrentIndex(-1);
}

void CriteriaListBox::fillFixed(const QStringList &entries)
{
    clear();
    // Item data equals the text, so value() returns the entry's text.
    for (const QString &e : entries)
        addItem(e, e);
    setCurrentIndex(-1);
}

void CriteriaListBox::keyPressEvent(QKeyEvent *event)
{
    // Delete or Backspace removes the choice, and accepting the key keeps the combo box from
    // handling it.
    if (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) {
        clearValue();
        event->accept();
        return;
    }
    QComboBox::keyPressEvent(event);
}

// --- the grid -------------------------------------------------------------------------------

CriteriaGrid::CriteriaGrid(int captionWidth, QWidget *parent)
    : QFrame(parent), captionWidth_(captionWidth), layout_(new QVBoxLayout(this))
{
    // The style sheet below selects the frame by this object name, and the caption rule applies
    // only to labels given the criteriaCaption property in addRow.
    setObjectName(QStringLiteral("cxVerticalGrid1"));
    setFrameShape(QFrame::Box);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
    setStyleSheet(QStringLiteral("QFrame#cxVerticalGrid1 { border: 1px solid rgb(190,190,190); background: white; }"
                                 "QLabel[criteriaCaption=\"true\"] { border-bottom: 1px solid rgb(220,220,220);"
                                 " border-right: 1px solid rgb(220,220,220); background: rgb(248,248,248); }"));
    layout_->setContentsMargins(1, 1, 1, 1);
    layout_->setSpacing(0);
    // Every later insert goes to count() - 1, just above this stretch, which keeps the rows packed
    // at the top.
    layout_->addStretch(1);
}

void CriteriaGrid::addCategory(const QString &caption)
{
    auto *label = new QLabel(caption, this);
    label->setFixedHeight(kRowHeight);
    label->setAutoFillBackground(true);
    label->setStyleSheet(QStringLiteral("background: rgb(128,128,128); color: white; padding-left: 3px;"));
    layout_->insertWidget(layout_->count() - 1, label);
}

QLabel *CriteriaGrid::addRow(const QString &name, const QString &caption, QWidget *editor, int level)
{
    auto *row = new QWidget(this);
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(0);
    auto *label = new QLabel(caption, row);
    label->setProperty("criteriaCaption", true);
    label->setFixedSize(captionWidth_, kRowHeight);
    // Level indents the caption: level 1 gives a left margin of 3 + 14 = 17 pixels.
    label->setContentsMargins(3 + level * kIndent, 0, 0, 0);
    fitCaption(label, captionWidth_);
    h->addWidget(label);
    if (editor) {
        editor->setParent(row);
        editor->setObjectName(name);
        editor->setFixedHeight(kRowHeight);
        h->addWidget(editor, 1);
        // The grid filters this editor's keys so Enter can emit submitted.
        editor->installEventFilter(this);
        // Keyboard order follows the rows.
        if (lastEditor_)
            setTabOrder(lastEditor_, editor);
        lastEditor_ = editor;
    } else {
        // A caption row's label spans the whole row, at least as wide as the caption column, and
        // stands in editors_ as its editor; value then returns null for it.
        label->setObjectName(name);
        label->setFixedWidth(QWIDGETSIZE_MAX);
        label->setMinimumWidth(captionWidth_);
        h->addWidget(label, 1);
    }
    layout_->insertWidget(layout_->count() - 1, row);
    // A name added twice is listed twice in rowNames, but the hashes keep only the later row.
    names_ << name;
    captions_.insert(name, label);
    editors_.insert(name, editor ? editor : label);
    return label;
}

QLineEdit *CriteriaGrid::addText(const QString &name, const QString &caption, int level)
{
    auto *edit = new QLineEdit;
    edit->setFrame(false);
    addRow(name, caption, edit, level);
    return edit;
}

CriteriaListBox *CriteriaGrid::addList(const QString &name, const QString &caption)
{
    auto *box = new CriteriaListBox;
    box->setFrame(false);
    addRow(name, caption, box, 0);
    return box;
}

CriteriaListBox *CriteriaGrid::addFixedList(const QString &name, const QString &caption, const QStringList &entries)
{
    CriteriaListBox *box = addList(name, caption);
    box->fillFixed(entries);
    return box;
}

void CriteriaGrid::addCaption(const QString &name, const QString &caption)
{
    addRow(name, caption, nullptr, 0);
}

QVariant CriteriaGrid::value(const QString &name) const
{
    QWidget *w = editors_.value(name);
    if (auto *line = qobject_cast<QLineEdit *>(w))
        return line->text().isEmpty() ? QVariant() : QVariant(line->text());
    if (auto *box = qobject_cast<CriteriaListBox *>(w))
        return box->value();
    // Caption rows and unknown names have no value.
    return {};
}

bool CriteriaGrid::filled(const QString &name) const
{
    const QVariant v = value(name);
    // Null and empty both mean unfilled; a list entry's ID or any non-empty text fills the row.
    return !v.isNull() && !v.toString().isEmpty();
}

QString CriteriaGrid::description(const QString &name) const
{
    QWidget *w = editors_.value(name);
    // List rows give the shown entry text rather than the ID; caption rows give empty text.
    if (auto *box = qobject_cast<CriteriaListBox *>(w))
        return box->description();
    if (auto *line = qobject_cast<QLineEdit *>(w))
        return line->text();
    return {};
}

void CriteriaGrid::clear(const QString &name)
{
    QWidget *w = editors_.value(name);
    // Caption labels are left alone, since only line edits and list boxes hold values.
    if (auto *line = qobject_cast<QLineEdit *>(w))
        line->clear();
    else if (auto *box = qobject_cast<CriteriaListBox *>(w))
        box->clearValue();
}

void CriteriaGrid::setCaption(const QString &name, const QString &caption)
{
    // An unknown name is ignored.
    if (QLabel *label = captions_.value(name)) {
        label->setText(caption);
        fitCaption(label, captionWidth_);
    }
}

QString CriteriaGrid::caption(const QString &name) const
{
    QLabel *label = captions_.value(name);
    return label ? label->text() : QString();
}

QWidget *CriteriaGrid::editor(const QString &name) const
{
    return editors_.value(name);
}

CriteriaListBox *CriteriaGrid::list(const QString &name) const
{
    // Null for text rows, caption rows and unknown names.
    return qobject_cast<CriteriaListBox *>(editors_.value(name));
}

bool CriteriaGrid::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Return or the keypad's Enter (which carries KeypadModifier) with no other modifier
        // submits; Shift+Enter and similar combinations pass through.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            !(key->modifiers() & ~Qt::KeypadModifier)) {
            emit submitted();
            // Consumed, so the editor itself never sees the key.
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}

} // namespace tal
