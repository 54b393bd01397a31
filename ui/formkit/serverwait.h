#pragma once
// The window never freezes on a server that does not answer: the connection's work runs on a
// worker thread while the window waits; a call that has not returned after a moment shows the wait
// box "A aguardar o servidor…" with "Cancelar", which cancels it through the attachment's own
// cancel call.

#include <QObject>

#include <atomic>
#include <functional>

class QWidget;

namespace tal {

namespace db {
class Connection;
}

/// A call to the server in progress, as the wait box sees it.
class PendingCall : public QObject {
    Q_OBJECT
public:
    explicit PendingCall(db::Connection &connection) : connection_(connection) {}
    bool isFinished() const { return finished_; }
    /// "Cancelar": the server is asked to stop the call; one that still gives no answer after a
    /// moment has its connection dropped on this side, so the wait ends in any case.
    void cancel();
    bool isCancelling() const { return cancelling_; }

    /// Called on the worker thread when the work is over.
    void finish();

signals:
    void finished();

private:
    db::Connection &connection_;
    std::atomic<bool> finished_{false};
    bool cancelling_ = false;
};

/// Runs the work of `connection` on a worker thread of its own (one for its lifetime); when it has not returned after
/// `delayMs`, the wait box is shown over the window `parent()` gives, through the messages seam. Opening a catalogue
/// file on this computer (an absolute path) shows no box.
void installServerWait(db::Connection &connection, std::function<QWidget *()> parent, int delayMs = 700);

/// How long "Cancelar" waits for the server to stop the call before the connection is dropped.
constexpr int kCancelGraceMs = 2000;

} // namespace tal
