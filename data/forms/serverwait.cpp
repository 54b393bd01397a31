/*
 * Runs database work on a worker thread while the caller waits, and shows a waiting box only if
 * the work outlasts delayMs. PendingCall links that box to the connection: cancelling asks the
 * connection to stop the operation, and finish tells the box, across threads, that the work is
 * over. An exception from the work is caught on the worker and rethrown to the caller.
 */
#include "data/forms/serverwait.h"

#include "data/db/fbclient.h"
#include "data/forms/messages.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>

#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

namespace tal {

void PendingCall::cancel()
{
    if (finished_ || cancelling_)
        return;
    cancelling_ = true;
    connection_.cancelOperation(false);
    QPointer<PendingCall> self(this);
    // The timer's context is this call, so the second request, with true, is never sent once the
    // call is destroyed or the work has finished.
    QTimer::singleShot(kCancelGraceMs, this, [this] {
        if (!finished_)
            connection_.cancelOperation(true);
    });
}

void PendingCall::finish()
{
    finished_ = true;
    QMetaObject::invokeMethod(this, &PendingCall::finished, Qt::QueuedConnection);
}

void installServerWait(db::Connection &connection, std::function<QWidget *()> parent, int delayMs)
{
    connection.runner = [&connection, parent = std::move(parent), delayMs](const std::function<void()> &work) {
        PendingCall call(connection);
        std::exception_ptr failure;
        std::mutex mutex;
        std::condition_variable over;
        bool done = false;
        std::thread worker([&] {
            try {
                work();
            } catch (...) {
                failure = std::current_exception();
            }
            call.finish();
            {
                std::lock_guard lock(mutex);
                done = true;
            }
            over.notify_all();
        });
        {
            std::unique_lock lock(mutex);
            over.wait_for(lock, std::chrono::milliseconds(delayMs), [&] { return done; });
        }
        if (!call.isFinished())
            messages().waitForServer(parent ? parent() : nullptr, call);
        // The worker uses this frame's locals by reference, so it must be joined before they go
        // out of scope.
        worker.join();
        // the queued "finished" of this call must not reach a box of a later one
        QCoreApplication::removePostedEvents(&call);
        if (failure)
            std::rethrow_exception(failure);
    };
}

} // namespace tal
