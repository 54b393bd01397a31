#include "ui/formkit/recordform.h"
#include "ui/formkit/guard.h"

#include "ui/formkit/messages.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QScreen>

namespace tal {

RecordForm::RecordForm(QWidget *parent) : QDialog(parent)
{
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QString());
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
}

void RecordForm::showEvent(QShowEvent *event)
{
    if (!opened_ && !event->spontaneous()) {
        opened_ = true;
        FormShow();
    }
    qApp->installEventFilter(this);
    if (parentWidget()) { // centred over the main window, and kept on its screen
        QPoint at = parentWidget()->window()->frameGeometry().center() - rect().center();
        if (const QScreen *s = parentWidget()->window()->screen()) {
            const QRect room = s->availableGeometry();
            at.setX(std::clamp(at.x(), room.left(), std::max(room.left(), room.right() - width())));
            at.setY(std::clamp(at.y(), room.top(), std::max(room.top(), room.bottom() - height())));
        }
        move(at);
    }
    QDialog::showEvent(event);
}

void RecordForm::hideEvent(QHideEvent *event)
{
    qApp->removeEventFilter(this);
    QDialog::hideEvent(event);
}

bool RecordForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && watched->isWidgetType() &&
        static_cast<QWidget *>(watched)->window() == this)
        return FormKeyDown(static_cast<QKeyEvent *>(event), static_cast<QWidget *>(watched));
    return QDialog::eventFilter(watched, event);
}

bool RecordForm::FormKeyDown(QKeyEvent *event, QWidget *receiver)
{
    if (!enterMovesFocus_ || (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter))
        return false;
    // The control the key goes to (the focus widget, or a cell editor the key was sent to).
    QWidget *focus = receiver ? receiver : QApplication::focusWidget();
    for (const auto &w : keepEnter_)
        if (w && (focus == w || w->isAncestorOf(focus)))
            return false;
    // The controls Enter passes over are tab stops for this one move no longer.
    std::vector<std::pair<QWidget *, Qt::FocusPolicy>> skipped;
    for (const auto &w : skipOnEnter_)
        if (w && (w->focusPolicy() & Qt::TabFocus)) {
            skipped.emplace_back(w, w->focusPolicy());
            w->setFocusPolicy(Qt::ClickFocus);
        }
    focusNextPrevChild(true);
    for (const auto &[w, policy] : skipped)
        w->setFocusPolicy(policy);
    return true;
}

bool RecordForm::mayClose()
{
    for (const auto &ds : watched_) {
        if (!ds || !ds->isEditing() || !ds->isModified())
            continue;
        const auto answer = messages().ask(this, {MessageRequest::Kind::Question, QStringLiteral("Talerium"),
                                                  QStringLiteral("Deseja guardar as alterações?"),
                                                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                                                  QMessageBox::Yes, QMessageBox::Cancel});
        if (answer == QMessageBox::Cancel)
            return false;
        if (answer == QMessageBox::Yes) {
            if (!guard(this, [&] { ds->post(); }))
                return false; // a rule refused or the database failed: stay with what was typed
        } else {
            ds->cancel();
        }
    }
    return true;
}

void RecordForm::keyPressEvent(QKeyEvent *event)
{
    // A record form closes by its close button only: Escape, which a dialog takes for "close",
    // does nothing here (an open cell editor still takes it to drop what was typed in the cell).
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void RecordForm::reject()
{
    // The close button (through QDialog::closeEvent) comes here: ask before rows are lost.
    if (mayClose())
        QDialog::reject();
}

} // namespace tal
