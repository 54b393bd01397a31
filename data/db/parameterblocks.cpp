#include "data/db/parameterblocks.h"
#include "data/db/fbhandles.h"

#include <ibase.h>

using namespace Firebird;

namespace tal::db {

namespace {

using fb::Owned;
using fb::Status;
using fb::util;

constexpr int kLockWaitSeconds = 3;
constexpr int kConnectTimeoutSeconds = 15;

} // namespace

QByteArray ParameterBlocks::transaction(bool readOnly, const QStringList &reserving)
{
    Status st;
    Owned<IXpbBuilder> b(util()->getXpbBuilder(&st, IXpbBuilder::TPB, nullptr, 0));
    b->insertTag(&st, readOnly ? isc_tpb_read : isc_tpb_write);
    for (const QString &table : reserving) {
        b->insertString(&st, isc_tpb_lock_write, table.toUtf8().constData());
        b->insertTag(&st, isc_tpb_protected);
    }
    b->insertTag(&st, isc_tpb_read_committed);
    b->insertTag(&st, isc_tpb_rec_version);
    if (readOnly) {
        b->insertTag(&st, isc_tpb_nowait);
    } else {
        // A row another user holds is waited for briefly, then the save is refused with a message
        // and the row stays in edit: the window never hangs on someone else's open edit.
        b->insertTag(&st, isc_tpb_wait);
        b->insertInt(&st, isc_tpb_lock_timeout, kLockWaitSeconds);
    }
    return QByteArray(reinterpret_cast<const char *>(b->getBuffer(&st)), int(b->getBufferLength(&st)));
}

QByteArray ParameterBlocks::database(const Credentials &c, bool create)
{
    Status st;
    Owned<IXpbBuilder> b(util()->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0));
    b->insertString(&st, isc_dpb_user_name, c.user.toUtf8().constData());
    b->insertString(&st, isc_dpb_password, c.password.toUtf8().constData());
    b->insertInt(&st, isc_dpb_sql_dialect, 3);
    b->insertInt(&st, isc_dpb_force_write, 1);
    b->insertInt(&st, isc_dpb_no_reserve, 0);
    // A server that does not answer an attach is given up on after a while instead of the
    // client's three minutes.
    b->insertInt(&st, isc_dpb_connect_timeout, kConnectTimeoutSeconds);
    if (create)
        b->insertInt(&st, isc_dpb_page_size, 8192);
    return QByteArray(reinterpret_cast<const char *>(b->getBuffer(&st)), int(b->getBufferLength(&st)));
}

QByteArray ParameterBlocks::readTransaction()
{
    return transaction(true, {});
}

QByteArray ParameterBlocks::writeTransaction(const QStringList &reserving)
{
    return transaction(false, reserving);
}

} // namespace tal::db
