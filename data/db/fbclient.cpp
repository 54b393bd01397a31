#include "data/db/fbclient.h"
#include "data/db/inputmessage.h"
#include "data/db/outputlayout.h"
#include "data/db/parameterblocks.h"
#include "data/db/fbhandles.h"

#include <firebird/Interface.h>
#include <ibase.h>

#include <optional>
#include <thread>
#include <type_traits>

using namespace Firebird;

namespace tal::db {

namespace {

using fb::master;
using fb::Owned;
using fb::Ref;
using fb::Status;
using fb::util;

struct PreparedStatement {
    Ref<IStatement> statement;
    Ref<IMessageMetadata> input;
    Ref<IMessageMetadata> output;
    std::shared_ptr<OutputLayout> layout; // null for statements without output
};

} // namespace

struct Connection::Impl {
    Ref<IAttachment> attachment;
    Ref<ITransaction> reader; // long-lived, read-only, read committed
    QHash<QString, std::shared_ptr<PreparedStatement>> statements;
    bool *progress = nullptr; // set once a call has done something that may not be repeated

    ITransaction *readTransaction()
    {
        if (!reader) {
            Status st;
            const QByteArray t = ParameterBlocks::readTransaction();
            reader.reset(attachment->startTransaction(&st, unsigned(t.size()),
                                                      reinterpret_cast<const unsigned char *>(t.constData())));
        }
        return reader.get();
    }

    Ref<ITransaction> writeTransaction(const QStringList &reserving = {})
    {
        Status st;
        const QByteArray t = ParameterBlocks::writeTransaction(reserving);
        return Ref<ITransaction>(attachment->startTransaction(&st, unsigned(t.size()),
                                                              reinterpret_cast<const unsigned char *>(t.constData())));
    }

    std::shared_ptr<PreparedStatement> prepare(const QString &sql)
    {
        if (auto it = statements.constFind(sql); it != statements.constEnd())
            return *it;
        Status st;
        auto p = std::make_shared<PreparedStatement>();
        // Statement text is ours and pure ASCII; values never enter it.
        const QByteArray text = sql.toUtf8();
        p->statement.reset(attachment->prepare(&st, readTransaction(), unsigned(text.size()), text.constData(), 3,
                                               IStatement::PREPARE_PREFETCH_METADATA));
        p->input.reset(p->statement->getInputMetadata(&st));
        p->output.reset(p->statement->getOutputMetadata(&st));
        if (p->output && p->output->getCount(&st) > 0)
            p->layout = std::make_shared<OutputLayout>(p->output.get());
        if (statements.size() > 200)
            statements.clear();
        statements.insert(sql, p);
        return p;
    }

    void select(ITransaction *tra, const QString &sql, const QVariantList &params,
                const std::function<bool(const Columns &, Row &&)> &onRow)
    {
        Status st;
        auto prepared = prepare(sql);
        InputMessage in(prepared->input.get(), params, attachment.get(), tra);
        if (!prepared->layout)
            throw DbError(0, QString(), QStringLiteral("Statement returns no rows"));
        const OutputLayout &layout = *prepared->layout;
        Ref<IResultSet> cursor(
            prepared->statement->openCursor(&st, tra, in.metadata(), in.data(), prepared->output.get(), 0));
        std::vector<unsigned char> buffer(layout.messageLength());
        bool more = true;
        while (more && cursor->fetchNext(&st, buffer.data()) == IStatus::RESULT_OK) {
            *progress = true;
            more = onRow(*layout.columns(), layout.read(buffer.data(), attachment.get(), tra));
        }
        cursor->close(&st);
        (void)cursor.release();
    }

    ExecResult run(ITransaction *tra, const QString &sql, const QVariantList &params)
    {
        Status st;
        auto prepared = prepare(sql);
        ExecResult result;
        InputMessage in(prepared->input.get(), params, attachment.get(), tra);
        std::vector<unsigned char> out(prepared->layout ? prepared->layout->messageLength() : 0);
        prepared->statement->execute(&st, tra, in.metadata(), in.data(), prepared->output.get(),
                                     out.empty() ? nullptr : out.data());
        result.affected = qint64(prepared->statement->getAffectedRecords(&st));
        if (prepared->layout)
            result.returning = prepared->layout->read(out.data(), attachment.get(), tra);
        return result;
    }

    void release()
    {
        statements.clear();
        Status st;
        if (reader) {
            try {
                reader->commit(&st);
                (void)reader.release();
            } catch (const FbException &) {
                reader.reset();
            }
        }
        if (attachment) {
            try {
                attachment->detach(&st);
                (void)attachment.release();
            } catch (const FbException &) {
                attachment.reset();
            }
        }
    }
};

Connection::Connection() : d(std::make_unique<Impl>()), credentials_(Credentials::fromEnvironment())
{
    d->progress = &progress_;
}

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
    busy_ = d->attachment.get();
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
        Status st;
        const QByteArray params = ParameterBlocks::database(credentials_, false);
        // In the system's own encoding, which the client converts as the locale says.
        const QByteArray path = database_.toLocal8Bit();
        IAttachment *attached = nullptr;
        ++depth_;
        struct Undo {
            int &depth;
            ~Undo() { --depth; }
        } undo{depth_};
        runWork([&] {
            attached =
                master()->getDispatcher()->attachDatabase(&st, path.constData(), unsigned(params.size()),
                                                          reinterpret_cast<const unsigned char *>(params.constData()));
        });
        d->attachment.reset(attached);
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
    guarded([&] { d->select(d->readTransaction(), sql, params, onRow); });
}

struct Cursor::Impl {
    Connection *connection = nullptr;
    Ref<IStatement> statement; // prepared for this cursor alone: one statement, one open cursor
    Ref<IMessageMetadata> output;
    std::shared_ptr<OutputLayout> layout;
    Ref<IResultSet> cursor;
    ITransaction *transaction = nullptr;
    std::vector<unsigned char> buffer;
    bool atEnd = false;

    void close()
    {
        if (!cursor)
            return;
        Status st;
        try {
            cursor->close(&st);
            (void)cursor.release();
        } catch (const FbException &) {
            cursor.reset();
        }
    }
};

Cursor::Cursor(std::unique_ptr<Impl> impl) : d(std::move(impl)) {}

Cursor::~Cursor()
{
    d->close();
}

const Columns &Cursor::columns() const
{
    return *d->layout->columns();
}

std::shared_ptr<const Columns> Cursor::sharedColumns() const
{
    return d->layout->columns();
}

bool Cursor::atEnd() const
{
    return d->atEnd;
}

std::vector<Row> Cursor::fetch(int n)
{
    std::vector<Row> rows;
    if (d->atEnd)
        return rows;
    d->connection->guarded([&] {
        Status st;
        IAttachment *att = d->connection->d->attachment.get();
        while (int(rows.size()) < n) {
            if (d->cursor->fetchNext(&st, d->buffer.data()) != IStatus::RESULT_OK) {
                d->atEnd = true;
                d->close();
                break;
            }
            rows.push_back(d->layout->read(d->buffer.data(), att, d->transaction));
        }
    });
    return rows;
}

std::unique_ptr<Cursor> Connection::openCursor(const QString &sql, const QVariantList &params)
{
    return guarded([&] {
        Status st;
        auto impl = std::make_unique<Cursor::Impl>();
        impl->connection = this;
        impl->transaction = d->readTransaction();
        const QByteArray text = sql.toUtf8();
        impl->statement.reset(d->attachment->prepare(&st, impl->transaction, unsigned(text.size()), text.constData(), 3,
                                                     IStatement::PREPARE_PREFETCH_METADATA));
        Ref<IMessageMetadata> input(impl->statement->getInputMetadata(&st));
        impl->output.reset(impl->statement->getOutputMetadata(&st));
        if (!impl->output || impl->output->getCount(&st) == 0)
            throw DbError(0, QString(), QStringLiteral("Statement returns no rows"));
        impl->layout = std::make_shared<OutputLayout>(impl->output.get());
        impl->buffer.assign(impl->layout->messageLength(), 0);
        InputMessage in(input.get(), params, d->attachment.get(), impl->transaction);
        impl->cursor.reset(
            impl->statement->openCursor(&st, impl->transaction, in.metadata(), in.data(), impl->output.get(), 0));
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
            auto prepared = d->prepare(sql);
            if (prepared->layout)
                result.columns = prepared->layout->columns();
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
        Status st;
        Ref<ITransaction> tra = d->writeTransaction(reserving);
        try {
            Transaction t(*this, tra.get());
            work(t);
            progress_ = true; // a commit whose answer is lost may have been made
            tra->commit(&st);
            (void)tra.release();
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
        connection_.d->select(transaction_, sql, params, [&](const Columns &columns, Row &&row) {
            return result.take(columns, std::move(row), maxRows);
        });
    });
    return result;
}

ExecResult Transaction::execute(const QString &sql, const QVariantList &params)
{
    return connection_.guarded([&] { return connection_.d->run(transaction_, sql, params); });
}

void Connection::executeImmediate(const QString &sql)
{
    guarded([&] {
        Status st;
        Ref<ITransaction> tra = d->writeTransaction();
        const QByteArray text = sql.toUtf8();
        d->attachment->execute(&st, tra.get(), unsigned(text.size()), text.constData(), 3, nullptr, nullptr, nullptr,
                               nullptr);
        progress_ = true;
        tra->commit(&st);
        (void)tra.release();
        d->statements.clear(); // the schema may have changed under prepared statements
    });
}

void Connection::createDatabase(const QString &path, const Credentials &credentials)
{
    try {
        Status st;
        const QByteArray params = ParameterBlocks::database(credentials, true);
        const QByteArray file = path.toLocal8Bit();
        // Owned like every other handle: released even when the detach throws.
        Ref<IAttachment> att(
            master()->getDispatcher()->createDatabase(&st, file.constData(), unsigned(params.size()),
                                                      reinterpret_cast<const unsigned char *>(params.constData())));
        att->detach(&st);
        (void)att.release(); // detach() released it
    } catch (const FbException &e) {
        throw DbError::fromStatus(e.getStatus());
    }
}

void Connection::dropDatabase()
{
    guarded([&] {
        progress_ = true;
        d->statements.clear();
        Status st;
        if (d->reader) {
            d->reader->commit(&st);
            (void)d->reader.release();
        }
        d->attachment->dropDatabase(&st);
        (void)d->attachment.release();
    });
}

} // namespace tal::db
