#pragma once
// Editors bound to one field of a dataset. They show the current row, refuse typing in browse
// state, and hand every change to the dataset at once. Text editors take no more characters than
// their column holds (memos excepted).

#include "data/db/dataset.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>

namespace tal {

/// What every bound editor shares: the dataset, the field, and the refresh on every change.
class FieldLink {
public:
    FieldLink(QWidget *editor, Dataset &dataset, QString field);
    Dataset &dataset() const { return *dataset_; }
    const QString &field() const { return field_; }
    bool editable() const { return dataset_->isEditing(); }

private:
    QPointer<Dataset> dataset_;
    QString field_;
};

/// Single-line text or number editor.
class BoundLineEdit : public QLineEdit {
    Q_OBJECT
public:
    BoundLineEdit(Dataset &dataset, const QString &field, QWidget *parent = nullptr);
    /// Always read-only (keys and derived numbers).
    void setAlwaysReadOnly(bool on);
    void refresh();

private:
    FieldLink link_;
    bool alwaysReadOnly_ = false;
};

/// Multi-line notes.
class BoundMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    BoundMemo(Dataset &dataset, const QString &field, QWidget *parent = nullptr);
    void refresh();

private:
    FieldLink link_;
    bool refreshing_ = false;
};

/// An integer flag: checked is 1, unchecked 0.
class BoundCheckBox : public QCheckBox {
    Q_OBJECT
public:
    BoundCheckBox(Dataset &dataset, const QString &field, const QString &caption, QWidget *parent = nullptr);
    void refresh();

protected:
    void nextCheckState() override;

private:
    FieldLink link_;
};

/// A code column's drop-down: lists the DESCRICAO of a lookup dataset (no header) and stores the
/// chosen row's ID, as an integer or as decimal text as the column is. An unknown code shows nothing.
class BoundLookupBox : public QComboBox {
    Q_OBJECT
public:
    BoundLookupBox(Dataset &dataset, const QString &field, Dataset &lookup, QWidget *parent = nullptr);
    void refresh();
    /// Reads the list again from its lookup dataset (after the lookup lists changed).
    void reloadList();
    void showPopup() override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void chosen(int index);
    FieldLink link_;
    QPointer<Dataset> lookup_;
    bool refreshing_ = false;
};

/// Sets the focus on `editor` and refuses the save: the rule's way to send the user back.
[[noreturn]] void refuseAt(QWidget *editor);

} // namespace tal
