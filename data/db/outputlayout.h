#pragma once
// Reading a select's result message into a row of QVariants.

#include "data/db/columns.h"

#include <memory>

namespace Firebird {
class IAttachment;
class IMessageMetadata;
class ITransaction;
} // namespace Firebird

namespace tal::db {

/// The columns of a statement's output and how each value is read, worked out once when the
/// statement is prepared, so that a row costs one call per value.
class OutputLayout {
public:
    /// One column of the message (laid out where the values are read).
    struct Field;

    explicit OutputLayout(Firebird::IMessageMetadata *meta);
    ~OutputLayout();
    OutputLayout(const OutputLayout &) = delete;
    OutputLayout &operator=(const OutputLayout &) = delete;

    std::shared_ptr<const Columns> columns() const { return columns_; }
    /// The bytes a message buffer of this output takes.
    unsigned messageLength() const { return messageLength_; }
    /// The values of one fetched message; a blob is read through `att` inside `tra`.
    Row read(const unsigned char *message, Firebird::IAttachment *att, Firebird::ITransaction *tra) const;

private:
    std::vector<Field> fields_;
    std::shared_ptr<Columns> columns_;
    unsigned messageLength_ = 0;
};

} // namespace tal::db
