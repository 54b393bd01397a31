/*
 * Runs a user action and reports whether it completed: an Abort ends it quietly, while a database
 * or standard exception shows its text in the error box.
 */
#include "errors.h"

#include "fbclient.h"
#include "messages.h"

namespace tal {

bool guard(QWidget *parent, const std::function<void()> &action)
{
    try {
        action();
        return true;
    } catch (const Abort &) {
    } catch (const db::DbError &e) {
        showError(parent, e.text());
    } catch (const std::exception &e) {
        showError(parent, QString::fromLocal8Bit(e.what()));
    }
    return false;
}

} // namespace tal
