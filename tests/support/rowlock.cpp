/*
 * Holds a row lock for tests. The constructor attaches to a catalogue with the environment's
 * account, starts a transaction and runs one parameterised statement in it without committing. The
 * destructor rolls that transaction back and detaches, which drops the lock; Impl keeps both
 * handles alive in between.
 */
#include "rowlock.h"

#include "data/db/cp1252.h"
#include "data/db/fbhandles.h"

#include <ibase.h>

#include <cstring>

namespace tal::test {

using namespace Firebird;

struct RowLock::Impl {
    fb::Ref<IAttachment> attachment;
    fb::Ref<ITransaction> transaction;
};

RowLock::RowLock(const QString &database, const QString &update, const QVariantList &params)
    : d(std::make_unique<Impl>())
{
    fb::Status st;
    // ISC_USER and ISC_PASSWORD, as OwnServer::makeDefaultAccount() sets them, become the user
    // name and password in the attach parameters.
    const db::Credentials credentials = db::Credentials::fromEnvironment();
    fb::Owned<IXpbBuilder> dpb(fb::master()->getUtilInterface()->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0));
    dpb->insertString(&st, isc_dpb_user_name, credentials.user.toUtf8().constData());
    dpb->insertString(&st, isc_dpb_password, credentials.password.toUtf8().constData());
    const QByteArray path = database.toLocal8Bit();
    d->attachment.reset(fb::master()->getDispatcher()->attachDatabase(&st, path.constData(), dpb->getBufferLength(&st),
                                                                      dpb->getBuffer(&st)));
    d->transaction.reset(d->attachment->startTransaction(&st, 0, nullptr));
    // Values are few and small here: integers and Windows-1252 text, bound through a message.
    fb::Ref<IStatement> statement(d->attachment->prepare(&st, d->transaction.get(), 0, update.toUtf8().constData(), 3,
                                                         IStatement::PREPARE_PREFETCH_METADATA));
    fb::Ref<IMessageMetadata> in(statement->getInputMetadata(&st));
    fb::Ref<IMetadataBuilder> builder(in->getBuilder(&st));
    // Every parameter is redeclared as VARYING of 250 bytes in character set 0, whatever type the
    // statement itself declared.
    for (unsigned i = 0; i < unsigned(params.size()); ++i) {
        builder->setType(&st, i, SQL_VARYING);
        builder->setCharSet(&st, i, 0);
        builder->setLength(&st, i, 250);
    }
    fb::Ref<IMessageMetadata> meta(builder->getMetadata(&st));
    std::vector<unsigned char> buffer(meta->getMessageLength(&st), 0);
    for (unsigned i = 0; i < unsigned(params.size()); ++i) {
        const QByteArray text = db::Cp1252::encode(params[int(i)].toString());
        // Each value is laid out as a 2-byte length and then its Windows-1252 bytes, and its null
        // flag is cleared. For example, 42 becomes the characters 4 and 2 with length 2.
        unsigned char *p = buffer.data() + meta->getOffset(&st, i);
        *reinterpret_cast<unsigned short *>(p) = static_cast<unsigned short>(text.size());
        std::memcpy(p + 2, text.constData(), size_t(text.size()));
        *reinterpret_cast<short *>(buffer.data() + meta->getNullOffset(&st, i)) = 0;
    }
    // No commit follows: the transaction stays open and holds the updated row until the
    // destructor.
    statement->execute(&st, d->transaction.get(), meta.get(), buffer.data(), nullptr, nullptr);
}

RowLock::~RowLock()
{
    fb::Status st;
    try {
        // A successful rollback or detach frees the interface itself, so each Ref then lets go of
        // its pointer. Any failure is swallowed so the destructor does not throw.
        d->transaction->rollback(&st);
        (void)d->transaction.release();
        d->attachment->detach(&st);
        (void)d->attachment.release();
    } catch (const FbException &) {
    }
}

} // namespace tal::test
