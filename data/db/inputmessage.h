#pragma once
// Writing a statement's parameters into its input message.

#include "data/db/fbhandles.h"

#include <QVariant>

#include <vector>

namespace tal::db {

/// The input message for one execution: metadata shaped by the values (each sent as the type it
/// is, for the server to convert to the column's), and its buffer. A blob parameter is created
/// through `att` inside `tra` while the message is written.
class InputMessage {
public:
    /// Throws DbError when the count of values is not the statement's, or a text is longer than
    /// a parameter can carry or holds a character its column cannot.
    InputMessage(Firebird::IMessageMetadata *declared, const QVariantList &params, Firebird::IAttachment *att,
                 Firebird::ITransaction *tra);

    Firebird::IMessageMetadata *metadata() const { return meta_.get(); }
    void *data() { return buffer_.empty() ? nullptr : buffer_.data(); }

private:
    fb::Ref<Firebird::IMessageMetadata> meta_;
    std::vector<unsigned char> buffer_;
};

} // namespace tal::db
