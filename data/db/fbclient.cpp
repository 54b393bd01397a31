#include "data/db/fbclient.h"
#include "data/db/attachment.h"
#include "data/db/resultstream.h"
#include "data/db/fbhandles.h"

#include <firebird/Interface.h>
#include <ibase.h>

#include <optional>
#include <thread>
#include <type_traits>

using namespace Firebird;

namespace tal::db {

using fb::Ref;
using fb::Status;

struct Connection::Impl {
    std::unique_ptr<Attachment> attachment;
    void release() { attachment.reset(); }
};

Connection::Connection() : d(std::make_unique<Impl>()), credentials_(Credentials::fromEnvironment()) {}

Connection::~Connection()
{
    d->release();
}

bool Connection::isConnected() const
{
    return bool(d->attachment);
}

void Connection::fail(DbError error, bool duringAttach)
{
    error.setOrigin(database_, duringAttach);
    if (error.isLostConnection()) {
        // Dropped now when no outer call still holds a transaction of this attachment, else as
        // soon as the outermost one returns.
        if (depth_ <= 1)
            d->release();
        else
            lost_ = true;
    }
    if (onError)
        onError(error);
    throw error;
}

void Connection::runWork(const std::function<void()> &work)
{
    if (!runner || depth_ > 1) {
        work();
        return;
    }
    running_ = true;
    caller_ = std::this_thread::get_id();
    busy_ = d->attachment ? d->attachment->handle() : nullptr;
    struct Done {
        Connection &c;
        ~Done()
        {
            c.busy_ = nullptr;
            c.running_ = false;
        }
    } done{*this};
    runner(work);
    if (cancelled_ && busy_.load()) {
        // "Cancelar" came as the call was ending: clear a cancel still pending on the attachment,
        // which would otherwise stop the next call.
        try {
            Status st;
            busy_.load()->cancelOperation(&st, fb_cancel_disable);
            busy_.load()->cancelOperation(&st, fb_cancel_enable);
        } catch (const FbException &) {
        }
    }
}

void Connection::cancelOperation(bool force)
{
    cancelled_ = true;
    IAttachment *attachment = busy_.load();
    if (!attachment)
        return;
    try {
        Status st;
        attachment->cancelOperation(&st, force ? fb_cancel_abort : fb_cancel_raise);
    } catch (const FbException &) {
        // nothing in progress any more, or a server too old to cancel: the call ends by itself
    }
}

void Connection::refuseReentry() const
{
    // The window's thread waits (with the wait box) for a call of its own: something it runs
    // meanwhile may not use the connection beside the worker.
    if (running_ && std::this_thread::get_id() == caller_)
        throw DbError(0, QString(),
                      QStringLiteral("O servidor ainda não respondeu ao pedido anterior: tente de novo dentro de "
                                     "momentos!!"));
}

template <typename F> auto Connection::guarded(F &&body) -> decltype(body())
{
    refuseReentry();
    if (depth_ == 0)
        cancelled_ = false;
    for (int attempt = 0;; ++attempt) {
        connect();
        struct Depth {
            Connection &c;
            explicit Depth(Connection &c) : c(c)
            {
                if (c.depth_++ == 0)
                    c.progress_ = false;
            }
            ~Depth()
            {
                if (--c.depth_ == 0 && c.lost_) {
                    c.lost_ = false;
                    c.d->release();
                }
            }
        } depth(*this);
        try {
            if constexpr (std::is_void_v<decltype(body())>) {
                runWork([&] { body(); });
                return;
            } else {
                std::optional<decltype(body())> value;
                runWork([&] { value.emplace(body()); });
                return std::move(*value);
            }
        } catch (const FbException &e) {
            if (depth_ > 1)
                throw; // the outermost call (a whole write transaction) decides
            DbError error = DbError::fromStatus(e.getStatus());
            error.setOrigin(database_, false);
            if (cancelled_)
                error.markCancelled();
            // An attachment found dead before anything of this call could have taken effect (no
            // row handed on, no commit sent: whatever it wrote died with its transaction) is
            // dropped and the call made once more on a new one: the server may be back already.
            if (attempt == 0 && !cancelled_ && !progress_ && error.isLostConnection()) {
                d->release();
                continue;
            }
            fail(std::move(error));
        }
    }
}

void Connection::connect()
{
    refuseReentry();
    if (d->attachment)
        return;
    if (depth_ == 0)
        cancelled_ = false; // a cancel belongs to the call it was asked for
    if (beforeConnect)
        beforeConnect(*this);
    try {
        std::unique_ptr<Attachment> attached;
        ++depth_;
        struct Undo {
            int &depth;
            ~Undo() { --depth; }
        } undo{depth_};
        runWork([&] { attached = Attachment::open(database_, credentials_); });
        d->attachment = std::move(attached);
    } catch (const FbException &e) {
        DbError error = DbError::fromStatus(e.getStatus());
        if (cancelled_)
            error.markCancelled();
        fail(std::move(error), true);
    }
}

void Connection::disconnect()
{
    d->release();
}

void Connection::forEach(const QString &sql, const QVariantList &params,
                         const std::function<bool(const Columns &, Row &&)> &onRow)
{
    guarded([&] {
        d->attachment->select(d->attachment->readTransaction(), sql, params, [&](const Columns &columns, Row &&row) {
            progress_ = true;
            return onRow(columns, std::move(row));
        });
    });
}

struct Cursor::Impl {
    Connection *connection = nullptr;
    // The attachment and transaction stay valid (if dead) while the cursor lives.
    Ref<IAttachment> attachment;
    Ref<ITransaction> transaction;
    std::unique_ptr<ResultStream> rows; // null at the end
    std::shared_ptr<const Columns> columns;
};

Cursor::Cursor(std::unique_ptr<Impl> impl) : d(std::move(impl)) {}

Cursor::~Cursor() = default;

const Columns &Cursor::columns() const
{
    return *d->columns;
}

std::shared_ptr<const Columns> Cursor::sharedColumns() const
{
    return d->columns;
}

bool Cursor::atEnd() const
{
    return !d->rows;
}

std::vector<Row> Cursor::fetch(int n)
{
    std::vector<Row> rows;
    if (!d->rows)
        return rows;
    d->connection->guarded([&] {
        while (int(rows.size()) < n) {
            std::optional<Row> row = d->rows->next();
            if (!row) {
                d->rows.reset();
                break;
            }
            rows.push_back(std::move(*row));
        }
    });
    return rows;
}

std::unique_ptr<Cursor> Connection::openCursor(const QString &sql, const QVariantList &params)
{
    return guarded([&] {
        Attachment &a = *d->attachment;
        auto impl = std::make_unique<Cursor::Impl>();
        impl->connection = this;
        impl->attachment = fb::share(a.handle());
        impl->transaction = fb::share(a.readTransaction());
        // Prepared for this cursor alone: one statement, one open cursor.
        auto statement = std::make_shared<const PreparedStatement>(a.handle(), impl->transaction.get(), sql);
        impl->rows = std::make_unique<ResultStream>(statement, impl->transaction.get(), params);
        impl->columns = impl->rows->columns();
        return std::unique_ptr<Cursor>(new Cursor(std::move(impl)));
    });
}

ResultSet Connection::query(const QString &sql, const QVariantList &params, int maxRows)
{
    ResultSet result;
    forEach(sql, params,
            [&](const Columns &columns, Row &&row) { return result.take(columns, std::move(row), maxRows); });
    if (result.rows.empty()) // the columns of an empty result still matter to forms
        guarded([&] {
            const auto prepared = d->attachment->prepare(sql);
            if (const OutputLayout *layout = prepared->layout())
                result.columns = layout->columns();
        });
    return result;
}

QVariant Connection::scalar(const QString &sql, const QVariantList &params)
{
    const ResultSet r = query(sql, params, 1);
    return r.rows.empty() || r.rows.front().isEmpty() ? QVariant() : r.rows.front().front();
}

ExecResult Connection::execute(const QString &sql, const QVariantList &params)
{
    ExecResult result;
    inTransaction({}, [&](Transaction &t) { result = t.execute(sql, params); });
    return result;
}

void Connection::inTransaction(const QStringList &reserving, const std::function<void(Transaction &)> &work)
{
    guarded([&] {
        Ref<ITransaction> tra = d->attachment->startWrite(reserving);
        try {
            Transaction t(*this, tra.get());
            work(t);
            progress_ = true; // a commit whose answer is lost may have been made
            fb::commit(tra);
        } catch (...) {
            Status rb;
            try {
                tra->rollback(&rb);
                (void)tra.release();
            } catch (const FbException &) {
            }
            throw;
        }
    });
}

ResultSet Transaction::query(const QString &sql, const QVariantList &params, int maxRows)
{
    ResultSet result;
    connection_.guarded([&] {
        connection_.d->attachment->select(transaction_, sql, params, [&](const Columns &columns, Row &&row) {
            connection_.progress_ = true;
            return result.take(columns, std::move(row), maxRows);
        });
    });
    return result;
}

ExecResult Transaction::execute(const QString &sql, const QVariantList &params)
{
    return connection_.guarded([&] { return connection_.d->attachment->run(transaction_, sql, params); });
}

void Connection::executeImmediate(const QString &sql)
{
    guarded([&] {
        Ref<ITransaction> tra = d->attachment->startWrite();
        d->attachment->executeImmediate(tra.get(), sql);
        progress_ = true;
        fb::commit(tra);
        d->attachment->forgetStatements(); // the schema may have changed under prepared statements
    });
}

void Connection::createDatabase(const QString &path, const Credentials &credentials)
{
    try {
        Attachment::create(path, credentials);
    } catch (const FbException &e) {
        throw DbError::fromStatus(e.getStatus());
    }
}

void Connection::dropDatabase()
{
    guarded([&] {
        progress_ = true;
        d->attachment->drop();
        d->attachment.reset();
    });
}

} // namespace tal::db
