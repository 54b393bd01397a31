#pragma once
// The record bar: nine flat white buttons that move through a dataset's rows, start a new row,
// edit, save, cancel and delete, each within its guard and the logged-in user's rights.

#include "data/db/dataset.h"
#include "ui/formkit/messages.h"

#include <QFrame>
#include <QPushButton>

#include <array>
#include <functional>

namespace tal {

/// The user's rights, read again for every bar button and every grid cell that starts an edit by
/// typing.
enum class Right { Insert, Edit, Remove };

/// A flat white button with the accent strip along its lower edge.
class BarButton : public QPushButton {
    Q_OBJECT
public:
    BarButton(const QString &caption, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

/// What the bar does on each button, and its names.
struct RecordBarLayout {
    QString panelName; ///< objectName of the bar itself (`Panel48`)
    /// objectNames of the nine buttons in bar order: |<, <, >, >|, Novo, Editar, Guardar, Cancelar, Eliminar.
    std::array<QString, 9> buttonNames;
    /// The delete question is a warning box on some bars and an information box on others.
    MessageRequest::Kind deleteQuestion = MessageRequest::Kind::Warning;
};

class RecordBar : public QFrame {
    Q_OBJECT
public:
    enum Button { First, Prior, Next, Last, New, Edit, Save, Cancel, Delete };

    RecordBar(Dataset &dataset, const RecordBarLayout &names, QWidget *parent = nullptr);

    BarButton *button(Button b) const { return buttons_[size_t(b)]; }
    /// Adds a further button after "Eliminar" (the item forms' own).
    BarButton *addButton(const QString &objectName, const QString &caption, std::function<void()> action);

    /// Runs between the answer Yes and the delete; returns false to stop it.
    std::function<bool()> beforeDelete;
    /// Runs after a save made through "Guardar" (not after a save made by moving).
    std::function<void()> afterSaveByButton;
    /// Decides the user's right for "Novo", "Editar" and "Eliminar" in place of permitted() (a page
    /// with rules of its own about who may change it); it warns when it refuses.
    std::function<bool(Right)> permits;

    /// The actions, as the buttons run them (guards, rights, questions included).
    void runButton(Button b);

    /// The parts of the form within which the bar's keys work: Ctrl+N "Novo", Ctrl+S "Guardar",
    /// Page Up and Page Down for the previous and next row. By default the bar's parent.
    void setShortcutScopes(const QList<QWidget *> &scopes);

private:
    bool allowed(Right right);
    /// The control that "Novo" and "Editar" put the focus in, so that the user types at once: in
    /// tab order beside the bar, a grid over its dataset (its current row's first editable cell)
    /// or the first editor bound to one of its fields that takes typing now.
    QWidget *firstEditableControl() const;
    void focusEditTarget();

    Dataset &dataset_;
    RecordBarLayout names_;
    std::array<BarButton *, 9> buttons_{};
    QList<QObject *> shortcuts_;
};

/// True when the logged-in user may, by the rights the catalogue on `connection` holds now;
/// otherwise shows the refusal warning and returns false.
bool permitted(Right right, QWidget *parent, db::Connection &connection);
/// What a refusal of `right` says.
QString refusalText(Right right);

} // namespace tal
