#pragma once
// Ending the run when the desktop or the terminal asks for it: SIGTERM (logout, shutdown, kill),
// SIGINT (Ctrl-C), SIGHUP (the terminal went away) and the session manager's quit. The main window
// then closes as after "Sim" in the exit question, without asking, and the catalogue is detached
// on the way out.

#include <QObject>

namespace tal {

class RunEnd : public QObject {
    Q_OBJECT
public:
    /// The one instance of the process.
    static RunEnd &instance();

    /// Blocks the signals in the calling thread and every thread it starts from then on. Call
    /// first thing in main(), before any thread exists. Child processes get them back (Qt resets
    /// the mask when it starts one).
    static void blockSignals();

    /// Takes the signals in a thread of its own, which hands them to the user-interface thread;
    /// also answers the embedded engine's shutdown confirmation and the session manager's request.
    /// Call once, after the application object exists.
    void install();

    /// Whether an end has been asked for in this run.
    bool requested() const { return signal_ != 0 || sessionEnding_; }
    /// The signal that asked, 0 for none.
    int signalNumber() const { return signal_; }

    /// Asks for the end as a signal would (the session manager's quit comes here too).
    void request(int signalNumber);

signals:
    /// Emitted once, on the user-interface thread.
    void endRequested(int signalNumber);

private:
    RunEnd() = default;
    bool installed_ = false;
    int signal_ = 0;
    bool sessionEnding_ = false;
};

} // namespace tal
