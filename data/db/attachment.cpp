/*
 * Wraps one Firebird attachment through the OO API: opening or creating a database, a read
 * transaction started on first use and shared by reads and preparing, and write transactions each
 * caller owns. select and run take their statement from the cache, which prepares on the read
 * transaction, and execute it in the transaction given; executeImmediate skips the cache.
 * Teardown, in the destructor and in drop, clears the cached statements first, then commits the
 * reader, then detaches or drops the database. Every client call gets a Status, whose failures
 * arrive as FbException.
 */
#include "data/db/attachment.h"
#include "data/db/parameterblocks.h"
#include "data/db/resultstream.h"

using namespace Firebird;

namespace tal::db {

using fb::master;
using fb::Ref;
using fb::Status;

namespace {

// The returned Ref owns the transaction; the parameter block's bytes are passed as the client
// expects them.
Ref<ITransaction> startTransaction(IAttachment *att, const QByteArray &tpb)
{
    Status st;
    return Ref<ITransaction>(
        att->startTransaction(&st, unsigned(tpb.size()), reinterpret_cast<const unsigned char *>(tpb.constData())));
}

} // namespace

std::unique_ptr<Attachment> Attachment::open(const QString &database, const Credentials &credentials)
{
    Status st;
    const QByteArray params = ParameterBlocks::database(credentials, false);
    // In the system's own encoding, which the client converts as the locale says.
    const QByteArray path = database.toLocal8Bit();
    return std::make_unique<Attachment>(master()->getDispatcher()->attachDatabase(
        &st, path.constData(), unsigned(params.size()), reinterpret_cast<const unsigned char *>(params.constData())));
}

void Attachment::create(const QString &path, const Credentials &credentials)
{
    Status st;
    const QByteArray params = ParameterBlocks::database(credentials, true);
    const QByteArray file = path.toLocal8Bit();
    // Owned like every other handle: released even when the detach throws.
    Ref<IAttachment> att(master()->getDispatcher()->createDatabase(
        &st, file.constData(), unsigned(params.size()), reinterpret_cast<const unsigned char *>(params.constData())));
    att->detach(&st);
    (void)att.release(); // detach() released it
}

Attachment::Attachment(IAttachment *handle) : handle_(handle) {}

Attachment::~Attachment()
{
    // Statements are released first, while the attachment they were prepared on is still attached.
    statements_.clear();
    if (reader_) {
        try {
            fb::commit(reader_);
        } catch (const FbException &) {
            // A commit that fails drops the reader's reference without committing, so teardown
            // still goes on to detach.
            reader_.reset();
        }
    }
    if (handle_) {
        try {
            Status st;
            handle_->detach(&st);
            (void)handle_.release();
        } catch (const FbException &) {
            // A failed detach only drops the reference, so the destructor never lets a client
            // error escape.
            handle_.reset();
        }
    }
}

ITransaction *Attachment::readTransaction()
{
    // The reader is started once and kept for the attachment's life; every prepare runs in it.
    if (!reader_)
        reader_ = startTransaction(handle_.get(), ParameterBlocks::readTransaction());
    return reader_.get();
}

Ref<ITransaction> Attachment::startWrite(const QStringList &reserving)
{
    return startTransaction(handle_.get(), ParameterBlocks::writeTransaction(reserving));
}

std::shared_ptr<const PreparedStatement> Attachment::prepare(const QString &sql)
{
    return statements_.prepare(handle_.get(), readTransaction(), sql);
}

void Attachment::select(ITransaction *tra, const QString &sql, const QVariantList &params,
                        const std::function<bool(const Columns &, Row &&)> &onRow)
{
    ResultStream rows(prepare(sql), tra, params);
    const std::shared_ptr<const Columns> columns = rows.columns();
    // Rows are handed on one at a time with the shared column list; a false from onRow stops
    // reading, and the stream is closed either way.
    while (std::optional<Row> row = rows.next())
        if (!onRow(*columns, std::move(*row)))
            break;
    rows.close();
}

ExecResult Attachment::run(ITransaction *tra, const QString &sql, const QVariantList &params)
{
    return prepare(sql)->execute(tra, params);
}

void Attachment::executeImmediate(ITransaction *tra, const QString &sql)
{
    Status st;
    const QByteArray text = sql.toUtf8();
    // The 3 is the SQL dialect; with no input or output metadata the statement can take no
    // parameters and return no rows.
    handle_->execute(&st, tra, unsigned(text.size()), text.constData(), 3, nullptr, nullptr, nullptr, nullptr);
}

void Attachment::drop()
{
    statements_.clear();
    // The reader is committed before the drop, so no transaction of this attachment remains open.
    if (reader_)
        fb::commit(reader_);
    Status st;
    handle_->dropDatabase(&st);
    (void)handle_.release(); // dropDatabase() released it
}

} // namespace tal::db
