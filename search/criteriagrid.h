#pragma once
// The criteria grid of the quick search and of the data filter: a vertical list of captioned rows,
// one value each (typed text, or the ID of an entry chosen from a lookup list), under a category
// row. Caption rows group indented children. Every editor is named after its row; Enter in any of
// them asks for the criteria to be run.

#include "data/db/dataset.h"

#include <QComboBox>
#include <QFrame>
#include <QLineEdit>
#include <QPointer>

class QLabel;
class QVBoxLayout;

namespace tal {

/// A drop-down row: the entries' DESCRICAO without a header, keeping each entry's ID; no value
/// until an entry is chosen. Delete or Backspace takes the choice away again; the mouse wheel
/// changes it only while the list is open.
class CriteriaListBox : public QComboBox {
    Q_OBJECT
public:
    explicit CriteriaListBox(QWidget *parent = nullptr);
    /// Fills the list from a lookup dataset (ID, DESCRICAO), in its order; the choice is cleared.
    void fill(const Dataset &lookup);
    /// Fixed entries with no key of their own (the value is the entry's text).
    void fillFixed(const QStringList &entries);
    bool hasValue() const { return currentIndex() >= 0; }
    /// The chosen entry's ID (or its text for fixed entries); null with no choice.
    QVariant value() const { return hasValue() ? currentData() : QVariant(); }
    /// The chosen entry's description; empty with no choice.
    QString description() const { return hasValue() ? currentText() : QString(); }
    void clearValue() { setCurrentIndex(-1); }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    /// The wheel over a closed list scrolls what is around it, and never changes the choice.
    void wheelEvent(QWheelEvent *event) override;
};

class CriteriaGrid : public QFrame {
    Q_OBJECT
public:
    /// `captionWidth`: width of the caption column in pixels.
    explicit CriteriaGrid(int captionWidth, QWidget *parent = nullptr);

    /// A category row: white letters on grey across the grid.
    void addCategory(const QString &caption);
    /// A row of typed text.
    QLineEdit *addText(const QString &name, const QString &caption, int level = 0);
    /// A drop-down row over a lookup dataset (filled when the dataset has been opened, by fill()).
    CriteriaListBox *addList(const QString &name, const QString &caption);
    /// A drop-down row with fixed entries, nothing else can be entered.
    CriteriaListBox *addFixedList(const QString &name, const QString &caption, const QStringList &entries);
    /// A caption row without input; the rows added after it with level 1 stand indented under it.
    void addCaption(const QString &name, const QString &caption);

    /// The names of the rows, top to bottom (caption rows included).
    const QStringList &rowNames() const { return names_; }
    /// The row's value: the text typed, or the chosen entry's ID; null when the row holds none.
    QVariant value(const QString &name) const;
    /// Filled: the value is neither empty text nor no value.
    bool filled(const QString &name) const;
    /// The chosen entry's description of a list row; the text of a text row.
    QString description(const QString &name) const;
    /// Takes the row's value away (caption rows hold none).
    void clear(const QString &name);
    void setCaption(const QString &name, const QString &caption);
    QString caption(const QString &name) const;
    /// The row's editor (the caption label for a caption row).
    QWidget *editor(const QString &name) const;
    CriteriaListBox *list(const QString &name) const;

signals:
    /// Enter was pressed in a row: the criteria are to be run.
    void submitted();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLabel *addRow(const QString &name, const QString &caption, QWidget *editor, int level);

    int captionWidth_;
    QVBoxLayout *layout_;
    QStringList names_;
    QHash<QString, QLabel *> captions_;
    QHash<QString, QWidget *> editors_;
    QWidget *lastEditor_ = nullptr;
};

} // namespace tal
