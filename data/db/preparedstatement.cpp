/*
 * Wraps one prepared Firebird statement. The constructor prepares it and keeps its input and
 * output metadata. Each call to openCursor or execute first encodes the parameters into an
 * InputMessage shaped by the input metadata. An OutputLayout exists only when the output has
 * columns; it gives the buffer size and decodes the values.
 */
#include "data/db/preparedstatement.h"
#include "data/db/dberror.h"
#include "data/db/inputmessage.h"

using namespace Firebird;

namespace tal::db {

using fb::Ref;
using fb::Status;

PreparedStatement::PreparedStatement(IAttachment *att, ITransaction *tra, const QString &sql) : attachment_(att)
{
    Status st;
    // Statement text is ours and pure ASCII; values never enter it.
    const QByteArray text = sql.toUtf8();
    // PREPARE_PREFETCH_METADATA asks for the metadata together with the prepare, and the next two
    // lines read it.
    statement_.reset(
        att->prepare(&st, tra, unsigned(text.size()), text.constData(), 3, IStatement::PREPARE_PREFETCH_METADATA));
    input_.reset(statement_->getInputMetadata(&st));
    output_.reset(statement_->getOutputMetadata(&st));
    if (output_ && output_->getCount(&st) > 0)
        layout_ = std::make_unique<OutputLayout>(output_.get());
}

Ref<IResultSet> PreparedStatement::openCursor(ITransaction *tra, const QVariantList &params) const
{
    InputMessage in(input_.get(), params, attachment_, tra);
    // The parameters are encoded before this check, so a value that cannot be sent is reported
    // ahead of a statement without rows.
    if (!layout_)
        throw DbError(0, QString(), QStringLiteral("Statement returns no rows"));
    Status st;
    return Ref<IResultSet>(statement_->openCursor(&st, tra, in.metadata(), in.data(), output_.get(), 0));
}

ExecResult PreparedStatement::execute(ITransaction *tra, const QVariantList &params) const
{
    Status st;
    ExecResult result;
    InputMessage in(input_.get(), params, attachment_, tra);
    std::vector<unsigned char> out(layout_ ? layout_->messageLength() : 0);
    // A statement without output columns gets an empty buffer and passes null as its output
    // message.
    statement_->execute(&st, tra, in.metadata(), in.data(), output_.get(), out.empty() ? nullptr : out.data());
    result.affected = qint64(statement_->getAffectedRecords(&st));
    if (layout_)
        result.returning = layout_->read(out.data(), attachment_, tra);
    return result;
}

} // namespace tal::db
