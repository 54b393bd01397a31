#pragma once
// How every call of a connection to the server runs: on a worker when the program asks for one,
// cancellable from any thread, and made once more when it found its attachment dead.

#include <QString>

#include <atomic>
#include <functional>
#include <optional>
#include <thread>
#include <type_traits>

namespace Firebird {
class IAttachment;
} // namespace Firebird

namespace tal::db {

class DbError;

/// Runs the calls of one connection. Calls nest (a write transaction runs statements); only the
/// outermost one goes to the runner and decides what an error means.
class CallGuard {
public:
    using Runner = std::function<void(const std::function<void()> &work)>;

    /// What the guard needs of the connection that owns it.
    class Link {
    public:
        /// Attaches unless attached (through CallGuard::attach); throws DbError.
        virtual void attach() = 0;
        /// The attachment calls run on; null when there is none.
        virtual Firebird::IAttachment *attachment() const = 0;
        /// Lets the attachment go (lost, or dropped to try again).
        virtual void drop() = 0;
        /// The connection string the errors name.
        virtual QString origin() const = 0;
        /// Sees every error before it is thrown.
        virtual void report(const DbError &error) = 0;

    protected:
        ~Link() = default;
    };

    /// `runner` runs each outermost call's work (see Connection::runner); unset, it runs at once.
    CallGuard(Link &link, const Runner &runner) : link_(link), runner_(runner) {}
    CallGuard(const CallGuard &) = delete;
    CallGuard &operator=(const CallGuard &) = delete;

    /// Runs `body` as one call with the server, attaching first, and returns what it returns.
    /// Throws DbError for what the client reports.
    template <typename F> auto run(F &&body) -> decltype(body());
    /// Runs an attempt to attach; its failure is reported as one that ended an attach.
    void attach(const std::function<void()> &work);
    /// Asks the server to stop the call in progress; callable from any thread.
    void cancel(bool force);
    /// The call in progress has done something that may not be repeated.
    void madeProgress() { progress_ = true; }
    /// Throws when the thread that waits for a call in progress tries to start another.
    void refuseReentry() const;

private:
    void call(const std::function<void()> &work);
    void runWork(const std::function<void()> &work);
    [[noreturn]] void fail(DbError error, bool duringAttach);

    Link &link_;
    const Runner &runner_;
    /// A lost attachment is dropped only when the outermost call has let go of its handles.
    int depth_ = 0;
    bool lost_ = false;
    bool progress_ = false;
    std::atomic<Firebird::IAttachment *> busy_{nullptr}; // the attachment of the call in progress
    std::atomic<bool> cancelled_{false};
    std::atomic<bool> running_{false}; // a call is in the runner
    std::thread::id caller_;           // the thread that waits for it, which must not come in again
};

template <typename F> auto CallGuard::run(F &&body) -> decltype(body())
{
    if constexpr (std::is_void_v<decltype(body())>) {
        call([&] { body(); });
    } else {
        std::optional<decltype(body())> value;
        call([&] { value.emplace(body()); });
        return std::move(*value);
    }
}

} // namespace tal::db
