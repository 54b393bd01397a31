#pragma once

#include "data/db/execresult.h"
#include "data/db/fbhandles.h"
#include "data/db/outputlayout.h"

#include <QString>
#include <QVariant>

#include <memory>

namespace tal::db {

/// A statement prepared on an attachment, with what its parameters and its output look like.
class PreparedStatement {
public:
    /// Prepares `sql` (SQL dialect 3) inside `tra`; throws FbException.
    PreparedStatement(Firebird::IAttachment *att, Firebird::ITransaction *tra, const QString &sql);

    Firebird::IAttachment *attachment() const { return attachment_; }
    /// How the output reads; null for a statement that returns no rows.
    const OutputLayout *layout() const { return layout_.get(); }
    /// Opens a cursor on the select inside `tra`; throws DbError for a statement that returns no
    /// rows or values it cannot send, FbException for what the server refuses.
    fb::Ref<Firebird::IResultSet> openCursor(Firebird::ITransaction *tra, const QVariantList &params) const;
    /// Runs the statement inside `tra`: the rows it touched and its RETURNING values.
    ExecResult execute(Firebird::ITransaction *tra, const QVariantList &params) const;

private:
    Firebird::IAttachment *attachment_;
    fb::Ref<Firebird::IStatement> statement_;
    fb::Ref<Firebird::IMessageMetadata> input_;
    fb::Ref<Firebird::IMessageMetadata> output_;
    std::unique_ptr<OutputLayout> layout_;
};

} // namespace tal::db
