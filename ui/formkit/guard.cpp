#include "ui/formkit/guard.h"

#include "data/db/fbclient.h"
#include "ui/formkit/messages.h"

#include <QPointer>
#include <QVariant>
#include <QWidget>

namespace tal {

namespace {

/// The editor bound to `field` in the window of `parent`, if any.
QWidget *editorOf(QWidget *parent, const QString &field)
{
    if (!parent || field.isEmpty())
        return nullptr;
    const auto editors = parent->window()->findChildren<QWidget *>();
    for (QWidget *w : editors)
        if (w->property("dataField").toString().compare(field, Qt::CaseInsensitive) == 0 && w->isVisible())
            return w;
    return nullptr;
}

} // namespace

bool guard(QWidget *window, const std::function<void()> &action)
{
    // A box runs an event loop of its own, in which the window that asked may go away.
    const QPointer<QWidget> parent(window);
    try {
        action();
        return true;
    } catch (const Abort &) {
    } catch (const Warning &w) {
        warn(parent, w.text());
        if (QWidget *editor = editorOf(parent, w.field()))
            editor->setFocus(Qt::OtherFocusReason);
    } catch (const StaleRow &stale) {
        if (askYesNo(parent,
                     QStringLiteral("Outro utilizador alterou este registo depois de o ter aberto, e as suas "
                                    "alterações não foram gravadas para não apagar as dele.\n\n"
                                    "Deseja ver o registo como está agora (as suas alterações serão abandonadas)?"),
                     MessageRequest::Kind::Warning, QMessageBox::No))
            guard(parent, stale.reload());
    } catch (const db::DbError &e) {
        showError(parent, describe(e));
    } catch (const std::exception &e) {
        showError(parent, QString::fromLocal8Bit(e.what()));
    }
    return false;
}

} // namespace tal
