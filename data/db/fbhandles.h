#pragma once
// Owning handles for the Firebird client's interfaces: reference-counted ones are released,
// disposable ones disposed, never by hand. Shared by the client layer and the benchmarks' raw fetch.

#include <firebird/Interface.h>

#include <memory>

namespace tal::fb {

inline Firebird::IMaster *master()
{
    static Firebird::IMaster *m = Firebird::fb_get_master_interface();
    return m;
}

inline Firebird::IUtil *util()
{
    return master()->getUtilInterface();
}

/// A status object of our own, disposed with the scope; `&status` is what the API calls take.
struct Status {
    Firebird::IStatus *raw = master()->getStatus();
    Firebird::ThrowStatusWrapper wrapper{raw};
    Status() = default;
    Status(const Status &) = delete;
    Status &operator=(const Status &) = delete;
    ~Status() { raw->dispose(); }
    Firebird::ThrowStatusWrapper *operator&() { return &wrapper; }
};

struct Release {
    template <typename T> void operator()(T *p) const
    {
        if (p)
            p->release();
    }
};
template <typename T> using Ref = std::unique_ptr<T, Release>;

/// A further owner of a handle someone else holds: it stays valid (if dead) until both let go.
template <typename T> Ref<T> share(T *p)
{
    p->addRef();
    return Ref<T>(p);
}

/// Commits a transaction; a commit that succeeds releases the handle, so its owner lets go of it.
inline void commit(Ref<Firebird::ITransaction> &transaction)
{
    Status st;
    transaction->commit(&st);
    (void)transaction.release();
}

struct Dispose {
    template <typename T> void operator()(T *p) const
    {
        if (p)
            p->dispose();
    }
};
template <typename T> using Owned = std::unique_ptr<T, Dispose>;

} // namespace tal::fb
