#include "data/db/fbclient.h"
#include "data/db/attachment.h"

using namespace Firebird;

namespace tal::db {

Connection::Connection() : credentials_(Credentials::fromEnvironment()) {}

Connection::~Connection() = default;

bool Connection::isConnected() const
{
    return bool(attachment_);
}

IAttachment *Connection::attachment() const
{
    return attachment_ ? attachment_->handle() : nullptr;
}

void Connection::drop()
{
    attachment_.reset();
}

void Connection::report(const DbError &error)
{
    if (onError)
        onError(error);
}

void Connection::cancelOperation(bool force)
{
    guard_.cancel(force);
}

void Connection::connect()
{
    guard_.refuseReentry();
    if (attachment_)
        return;
    if (beforeConnect)
        beforeConnect(*this);
    std::unique_ptr<Attachment> attached;
    guard_.attach([&] { attached = Attachment::open(database_, credentials_); });
    attachment_ = std::move(attached);
}

void Connection::disconnect()
{
    attachment_.reset();
}

void Connection::forEach(const QString &sql, const QVariantList &params,
                         const std::function<bool(const Columns &, Row &&)> &onRow)
{
    guard_.run([&] {
        attachment_->select(attachment_->readTransaction(), sql, params, [&](const Columns &columns, Row &&row) {
            guard_.madeProgress();
            return onRow(columns, std::move(row));
        });
    });
}

std::unique_ptr<Cursor> Connection::openCursor(const QString &sql, const QVariantList &params)
{
    return guard_.run([&] { return std::unique_ptr<Cursor>(new Cursor(guard_, *attachment_, sql, params)); });
}

ResultSet Connection::query(const QString &sql, const QVariantList &params, int maxRows)
{
    ResultSet result;
    forEach(sql, params,
            [&](const Columns &columns, Row &&row) { return result.take(columns, std::move(row), maxRows); });
    if (result.rows.empty()) // the columns of an empty result still matter to forms
        guard_.run([&] {
            const auto prepared = attachment_->prepare(sql);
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
    guard_.run([&] {
        fb::Ref<ITransaction> tra = attachment_->startWrite(reserving);
        try {
            Transaction t(guard_, *attachment_, tra.get());
            work(t);
            guard_.madeProgress(); // a commit whose answer is lost may have been made
            fb::commit(tra);
        } catch (...) {
            fb::Status rb;
            try {
                tra->rollback(&rb);
                (void)tra.release();
            } catch (const FbException &) {
            }
            throw;
        }
    });
}

void Connection::executeImmediate(const QString &sql)
{
    guard_.run([&] {
        fb::Ref<ITransaction> tra = attachment_->startWrite();
        attachment_->executeImmediate(tra.get(), sql);
        guard_.madeProgress();
        fb::commit(tra);
        attachment_->forgetStatements(); // the schema may have changed under prepared statements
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
    guard_.run([&] {
        guard_.madeProgress();
        attachment_->drop();
        attachment_.reset();
    });
}

} // namespace tal::db
