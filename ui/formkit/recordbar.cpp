/*
 * Builds the record bar over one Dataset: nine BarButtons described by kLooks, whose clicks and
 * keyboard shortcuts all go to runButton. runButton runs each action under guard, so failures end
 * in the standard boxes. Novo, Editar and Eliminar first check the user's rights, through the
 * permits hook when it is set or else permitted, which warns on refusal. After Novo or Editar, the
 * focus moves to the first control in tab order that edits the same dataset.
 */
#include "ui/formkit/recordbar.h"
#include "ui/look/colours.h"
#include "ui/formkit/guard.h"

#include "data/auth/accounts.h"
#include "ui/formkit/datasetgrid.h"

#include <QAbstractItemView>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QShortcut>

namespace tal {

namespace {

// One entry per bar button; a null keyName means the button has no shortcut.
struct ButtonLook {
    const char *caption;
    const char *hint;
    bool narrow;
    QKeyCombination key; ///< the bar's key for the button, shown in its tool tip
    const char *keyName;
};

// Index i is at once the Button value and the index into buttonNames and buttons_, so the order
// must match the enum.
const ButtonLook kLooks[9] = {
    {"|<", "Primeiro Registo", true, {}, nullptr},
    {"<", "Registo Anterior", true, Qt::Key_PageUp, "Page Up"},
    {">", "Registo Seguinte", true, Qt::Key_PageDown, "Page Down"},
    {">|", "Último Registo", true, {}, nullptr},
    {"Novo", "Novo", false, Qt::CTRL | Qt::Key_N, "Ctrl+N"},
    {"Editar", nullptr, false, {}, nullptr},
    {"Guardar", "Guardar", false, Qt::CTRL | Qt::Key_S, "Ctrl+S"},
    {"Cancelar", nullptr, false, {}, nullptr},
    {"Eliminar", nullptr, false, {}, nullptr},
};

} // namespace

BarButton::BarButton(const QString &caption, QWidget *parent) : QPushButton(caption, parent)
{
    setFlat(true);
    setAutoDefault(false);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setStyleSheet(
        look::styleSheet(QStringLiteral("QPushButton { background: white; color: rgb(64,64,64); border: 1px solid "
                                        "@line; padding: 2px 6px 5px 6px; }"
                                        "QPushButton:hover { background: rgb(240,248,252); }"
                                        "QPushButton:pressed { background: rgb(220,238,245); }")));
}

void BarButton::paintEvent(QPaintEvent *event)
{
    QPushButton::paintEvent(event);
    QPainter p(this);
    // Drawn after the base painting, so it lies on top: a 3-pixel band inset one pixel from each
    // side, leaving the bottom row for the border.
    p.fillRect(QRect(1, height() - 4, width() - 2, 3), look::kAccent);
}

QString refusalText(Right right)
{
    return right == Right::Insert ? QStringLiteral("Não tem permissão para inserir dados!!")
           : right == Right::Edit ? QStringLiteral("Não tem permissão para editar dados!!")
                                  : QStringLiteral("Não tem permissão para eliminar dados!!");
}

bool permitted(Right right, QWidget *parent, db::Connection &connection)
{
    const AccessRights r = currentRights(connection);
    const bool ok = right == Right::Insert ? r.insert : right == Right::Edit ? r.edit : r.remove;
    if (!ok)
        warn(parent, refusalText(right));
    return ok;
}

RecordBar::RecordBar(Dataset &dataset, const RecordBarLayout &names, QWidget *parent)
    : QFrame(parent), dataset_(dataset), names_(names)
{
    setObjectName(names.panelName);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(3);
    // The count 9 must match kLooks, buttonNames and buttons_.
    for (int i = 0; i < 9; ++i) {
        auto *b = new BarButton(QString::fromUtf8(kLooks[i].caption), this);
        b->setObjectName(names.buttonNames[size_t(i)]);
        // Example: "Registo Seguinte (Page Down)"; buttons with no hint, such as Editar, get no
        // tool tip.
        if (kLooks[i].keyName)
            b->setToolTip(QString::fromUtf8(kLooks[i].hint) + QStringLiteral(" (") +
                          QString::fromLatin1(kLooks[i].keyName) + QLatin1Char(')'));
        else if (kLooks[i].hint)
            b->setToolTip(QString::fromUtf8(kLooks[i].hint));
        b->setFixedSize(kLooks[i].narrow ? 36 : 72, 27);
        connect(b, &QPushButton::clicked, this, [this, i] { runButton(Button(i)); });
        layout->addWidget(b);
        buttons_[size_t(i)] = b;
    }
    layout->addStretch(1);
    setShortcutScopes({parent ? parent : this});
}

void RecordBar::setShortcutScopes(const QList<QWidget *> &scopes)
{
    // The old shortcuts are deleted first, so a second call replaces the scopes instead of adding
    // duplicates that would run an action twice.
    qDeleteAll(shortcuts_);
    shortcuts_.clear();
    for (QWidget *scope : scopes)
        for (int i = 0; i < 9; ++i) {
            if (!kLooks[i].keyName)
                continue;
            auto *shortcut = new QShortcut(QKeySequence(kLooks[i].key), scope);
            // Each key works only while the focus is within its scope widget.
            shortcut->setContext(Qt::WidgetWithChildrenShortcut);
            connect(shortcut, &QShortcut::activated, this, [this, i] {
                // Checked when the key is pressed: a hidden bar or a disabled button ignores it,
                // as it would a click.
                if (isVisible() && buttons_[size_t(i)]->isEnabled())
                    runButton(Button(i));
            });
            shortcuts_ << shortcut;
        }
}

QWidget *RecordBar::firstEditableControl() const
{
    QWidget *area = parentWidget();
    if (!area)
        return nullptr;
    // Walks the focus chain once round, starting after the bar's parent and stopping on the return
    // to it or at null.
    for (QWidget *w = area->nextInFocusChain(); w && w != area; w = w->nextInFocusChain()) {
        if (!area->isAncestorOf(w) || !w->isVisible() || !w->isEnabled() || !(w->focusPolicy() & Qt::TabFocus))
            continue;
        if (auto *grid = qobject_cast<QAbstractItemView *>(w)) {
            // A grid qualifies only when its model is a DatasetModel over this same dataset; any
            // other item view is passed over without testing its dataSet property.
            if (const auto *model = qobject_cast<const DatasetModel *>(grid->model());
                model && &model->dataset() == &dataset_)
                return w;
            continue;
        }
        // Other editors name their dataset in the dataSet property; those of another dataset, or
        // with none, are skipped.
        if (w->property("dataSet").value<QObject *>() != &dataset_)
            continue;
        const auto *line = qobject_cast<const QLineEdit *>(w);
        const auto *memo = qobject_cast<const QPlainTextEdit *>(w);
        // Only read-only line and text editors are skipped; other widget types are taken as they
        // are.
        if ((line && line->isReadOnly()) || (memo && memo->isReadOnly()))
            continue;
        return w;
    }
    return nullptr;
}

void RecordBar::focusEditTarget()
{
    // Nothing happens unless append or edit has left the dataset editing.
    if (!dataset_.isEditing())
        return;
    QWidget *target = firstEditableControl();
    if (!target)
        return;
    auto *grid = qobject_cast<QAbstractItemView *>(target);
    if (!grid) {
        target->setFocus(Qt::OtherFocusReason);
        return;
    }
    QAbstractItemModel *model = grid->model();
    const int row = dataset_.currentIndex();
    // The first column the model flags editable on the dataset's current row becomes current; with
    // no current row (-1) the grid only gets the focus.
    for (int c = 0; model && row >= 0 && c < model->columnCount(); ++c)
        if (model->flags(model->index(row, c)) & Qt::ItemIsEditable) {
            grid->setCurrentIndex(model->index(row, c));
            break;
        }
    grid->setFocus(Qt::OtherFocusReason);
}

BarButton *RecordBar::addButton(const QString &objectName, const QString &caption, std::function<void()> action)
{
    auto *b = new BarButton(caption, this);
    b->setObjectName(objectName);
    b->setFixedHeight(27);
    b->setMinimumWidth(72);
    // An added action runs under guard with the window as parent, like the built-in buttons, but
    // with no rights check.
    connect(b, &QPushButton::clicked, this, [this, action = std::move(action)] { guard(window(), action); });
    auto *layout = static_cast<QHBoxLayout *>(this->layout());
    layout->insertWidget(layout->count() - 1, b); // before the closing stretch
    return b;
}

bool RecordBar::allowed(Right right)
{
    return permits ? permits(right) : permitted(right, window(), dataset_.connection());
}

void RecordBar::runButton(Button b)
{
    using State = Dataset::State;
    // Read before the action, so `browsing` reflects the dataset as it was when the button was
    // pressed.
    const State state = dataset_.state();
    const bool browsing = state == State::Browse;
    // guard runs the lambda at once, so capturing by reference is sound.
    guard(window(), [&] {
        switch (b) {
        case First:
            dataset_.first();
            break;
        case Prior:
            dataset_.prior();
            break;
        case Next:
            dataset_.next();
            break;
        case Last:
            dataset_.last();
            break;
        case New:
            if (browsing && allowed(Right::Insert)) {
                dataset_.append();
                focusEditTarget();
            }
            break;
        case Edit:
            // "Editar" needs the right to edit; on an empty table it starts a new row, so it needs the
            // right to insert as well.
            if (browsing && allowed(Right::Edit) && (!dataset_.isEmpty() || allowed(Right::Insert))) {
                dataset_.edit();
                focusEditTarget();
            }
            break;
        case Save:
            // afterSaveByButton runs only when post returned without throwing.
            if (dataset_.isEditing()) {
                dataset_.post();
                if (afterSaveByButton)
                    afterSaveByButton();
            }
            break;
        case Cancel:
            dataset_.cancel();
            break;
        case Delete:
            // The empty test comes before the rights test, so an empty table ends here without the
            // refusal warning.
            if (!browsing || dataset_.isEmpty() || !allowed(Right::Remove))
                break;
            // The layout chooses the question's icon; No, also the escape answer, stops the
            // delete.
            if (!askYesNo(window(), QStringLiteral("Deseja eliminar este registo?"), names_.deleteQuestion))
                break;
            if (beforeDelete && !beforeDelete())
                break;
            dataset_.remove();
            break;
        }
    });
}

} // namespace tal
