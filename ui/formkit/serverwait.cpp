#include "ui/formkit/serverwait.h"

#include "data/db/fbclient.h"
#include "ui/formkit/messages.h"

#include <QApplication>
#include <QDir>
#include <QPointer>
#include <QTimer>

#include <condition_variable>
#include <deque>
#include <memory>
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

namespace {

/// One thread that runs a connection's calls, one after another, for as long as the connection
/// lives: a step through a record form makes a call or two, and starting a thread for each would
/// cost more than the call itself.
class CallWorker {
public:
    CallWorker() : thread_([this] { loop(); }) {}
    ~CallWorker()
    {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }
    CallWorker(const CallWorker &) = delete;
    CallWorker &operator=(const CallWorker &) = delete;

    void post(std::function<void()> job)
    {
        {
            std::lock_guard lock(mutex_);
            jobs_.push_back(std::move(job));
        }
        wake_.notify_one();
    }

private:
    void loop()
    {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
                if (jobs_.empty())
                    return;
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
            job();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool stopping_ = false;
    std::thread thread_; // last: it starts once the rest is ready
};

} // namespace

void installServerWait(db::Connection &connection, std::function<QWidget *()> parent, int delayMs)
{
    auto worker = std::make_shared<CallWorker>();
    connection.runner = [&connection, parent = std::move(parent), delayMs, worker](const std::function<void()> &work) {
        PendingCall call(connection);
        std::exception_ptr failure;
        std::mutex mutex;
        std::condition_variable over;
        bool done = false;
        worker->post([&] {
            try {
                work();
            } catch (...) {
                failure = std::current_exception();
            }
            call.finish();
            // Told under the lock: once the caller sees `done` it returns, and all of this is gone.
            std::lock_guard lock(mutex);
            done = true;
            over.notify_all();
        });
        // Opening a file on this computer is the engine's own work in this process and ends at once,
        // found or not: a box would only flash up, or outlive the message about the file.
        const bool boxed = connection.isConnected() || !QDir::isAbsolutePath(connection.database());
        if (boxed) {
            std::unique_lock lock(mutex);
            over.wait_for(lock, std::chrono::milliseconds(delayMs), [&] { return done; });
        }
        if (boxed && !call.isFinished())
            messages().waitForServer(parent ? parent() : nullptr, call);
        {
            std::unique_lock lock(mutex);
            over.wait(lock, [&] { return done; });
        }
        // the queued "finished" of this call must not reach a box of a later one
        QCoreApplication::removePostedEvents(&call);
        if (failure)
            std::rethrow_exception(failure);
    };
}

} // namespace tal
