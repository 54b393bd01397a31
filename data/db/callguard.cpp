#include "data/db/callguard.h"
#include "data/db/dberror.h"
#include "data/db/fbhandles.h"

#include <ibase.h>

using namespace Firebird;

namespace tal::db {

void CallGuard::refuseReentry() const
{
    // The window's thread waits (with the wait box) for a call of its own: something it runs
    // meanwhile may not use the connection beside the worker.
    if (running_ && std::this_thread::get_id() == caller_)
        throw DbError(0, QString(),
                      QStringLiteral("O servidor ainda não respondeu ao pedido anterior: tente de novo dentro de "
                                     "momentos!!"));
}

void CallGuard::cancel(bool force)
{
    cancelled_ = true;
    IAttachment *attachment = busy_.load();
    if (!attachment)
        return;
    try {
        fb::Status st;
        attachment->cancelOperation(&st, force ? fb_cancel_abort : fb_cancel_raise);
    } catch (const FbException &) {
        // nothing in progress any more, or a server too old to cancel: the call ends by itself
    }
}

void CallGuard::runWork(const std::function<void()> &work)
{
    if (!runner_ || depth_ > 1) {
        work();
        return;
    }
    running_ = true;
    caller_ = std::this_thread::get_id();
    busy_ = link_.attachment();
    struct Done {
        CallGuard &g;
        ~Done()
        {
            g.busy_ = nullptr;
            g.running_ = false;
        }
    } done{*this};
    runner_(work);
    if (cancelled_ && busy_.load()) {
        // "Cancelar" came as the call was ending: clear a cancel still pending on the attachment,
        // which would otherwise stop the next call.
        try {
            fb::Status st;
            busy_.load()->cancelOperation(&st, fb_cancel_disable);
            busy_.load()->cancelOperation(&st, fb_cancel_enable);
        } catch (const FbException &) {
        }
    }
}

void CallGuard::fail(DbError error, bool duringAttach)
{
    error.setOrigin(link_.origin(), duringAttach);
    if (error.isLostConnection()) {
        // Dropped now when no outer call still holds a transaction of this attachment, else as
        // soon as the outermost one returns.
        if (depth_ <= 1)
            link_.drop();
        else
            lost_ = true;
    }
    link_.report(error);
    throw error;
}

void CallGuard::attach(const std::function<void()> &work)
{
    if (depth_ == 0)
        cancelled_ = false; // a cancel belongs to the call it was asked for
    try {
        ++depth_;
        struct Undo {
            int &depth;
            ~Undo() { --depth; }
        } undo{depth_};
        runWork(work);
    } catch (const FbException &e) {
        DbError error = DbError::fromStatus(e.getStatus());
        if (cancelled_)
            error.markCancelled();
        fail(std::move(error), true);
    }
}

void CallGuard::call(const std::function<void()> &work)
{
    refuseReentry();
    if (depth_ == 0)
        cancelled_ = false;
    for (int attempt = 0;; ++attempt) {
        link_.attach();
        struct Depth {
            CallGuard &g;
            explicit Depth(CallGuard &g) : g(g)
            {
                if (g.depth_++ == 0)
                    g.progress_ = false;
            }
            ~Depth()
            {
                if (--g.depth_ == 0 && g.lost_) {
                    g.lost_ = false;
                    g.link_.drop();
                }
            }
        } depth(*this);
        try {
            runWork(work);
            return;
        } catch (const FbException &e) {
            if (depth_ > 1)
                throw; // the outermost call (a whole write transaction) decides
            DbError error = DbError::fromStatus(e.getStatus());
            error.setOrigin(link_.origin(), false);
            if (cancelled_)
                error.markCancelled();
            // An attachment found dead before anything of this call could have taken effect (no
            // row handed on, no commit sent: whatever it wrote died with its transaction) is
            // dropped and the call made once more on a new one: the server may be back already.
            if (attempt == 0 && !cancelled_ && !progress_ && error.isLostConnection()) {
                link_.drop();
                continue;
            }
            fail(std::move(error), false);
        }
    }
}

} // namespace tal::db
