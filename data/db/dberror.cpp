/*
 * Turns the status vector of a failed Firebird call into a DbError and sorts it into kinds of
 * failure. fromStatus walks the vector once, keeping the engine codes, the first OS error and the
 * numbers, then takes the text and SQLSTATE from the client. The predicates only test the kept
 * codes. The two network predicates share some codes and split them by the origin that setOrigin
 * recorded, so no error answers true to both.
 */
#include "data/db/dberror.h"
#include "data/db/fbhandles.h"

#include <ibase.h>

#include <cstring>

namespace tal::db {

static_assert(kIscIoError == isc_io_error && kIscUniqueKeyViolation == isc_unique_key_violation &&
                  kIscNoDup == isc_no_dup && kIscCancelled == isc_cancelled,
              "engine codes as ibase.h names them");

// When no list is given, codes_ holds just `code`, so hasCode(code()) is also true for errors
// built by hand: DbError(0, ...) keeps the list {0}.
DbError::DbError(int code, QString sqlState, QString text, QList<int> codes, int osError)
    : std::runtime_error(text.toStdString()), codes_(codes.isEmpty() ? QList<int>{code} : std::move(codes)),
      osError_(osError), code_(code), sqlState_(std::move(sqlState)), text_(std::move(text))
{
}

DbError DbError::fromStatus(Firebird::IStatus *status)
{
    QList<int> codes;
    QList<int> numbers;
    int osError = 0;
    const ISC_STATUS *v = status->getErrors();
    // Each argument kind is followed by a fixed number of words, so every case must step past
    // exactly those or the walk loses step. A C string takes two words, its length and its
    // pointer.
    for (const ISC_STATUS *p = v; *p != isc_arg_end;) {
        const ISC_STATUS kind = *p++;
        switch (kind) {
        case isc_arg_gds:
            codes.append(int(*p++));
            break;
        case isc_arg_unix:
        case isc_arg_win32:
            if (osError == 0)
                osError = int(*p);
            ++p;
            break;
        case isc_arg_number:
            numbers.append(int(*p++));
            break;
        case isc_arg_cstring:
            p += 2;
            break;
        default:
            ++p;
            break;
        }
    }
    char buffer[2048];
    const unsigned n = fb::util()->formatStatus(buffer, sizeof buffer, status);
    char state[6] = {};
    fb_sqlstate(state, v);
    // The client writes its lines with '\n' between them; keep the text exactly as it reports it.
    QString text = QString::fromLocal8Bit(buffer, int(std::strlen(buffer) < n ? std::strlen(buffer) : n));
    // Trailing newlines are dropped one at a time, so a text ending in two newlines loses both.
    while (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    DbError error(codes.isEmpty() ? 0 : codes.first(), QString::fromLatin1(state), text, codes, osError);
    error.numbers_ = std::move(numbers);
    return error;
}

bool DbError::isNotFound() const
{
    // The engine says "No such file or directory" (ENOENT) on Unix, ERROR_FILE_NOT_FOUND or
    // ERROR_PATH_NOT_FOUND on Windows: both 2 or 3.
    return code_ == isc_io_error && (osError_ == 2 || osError_ == 3);
}

bool DbError::isLostConnection() const
{
    // Network codes raised while attaching are answered by isUnreachable instead.
    if (duringAttach_)
        return false;
    for (const int code :
         {isc_network_error, isc_net_read_err, isc_net_write_err, isc_lost_db_connection, isc_conn_lost, isc_shutdown,
          isc_att_shutdown, isc_shutinprog, isc_net_server_shutdown, isc_bad_db_handle})
        if (hasCode(code))
            return true;
    return false;
}

bool DbError::isUnreachable() const
{
    if (!duringAttach_)
        return false;
    for (const int code :
         {isc_network_error, isc_net_connect_err, isc_net_connect_listen_err, isc_net_lookup_err, isc_net_read_err,
          isc_net_write_err, isc_net_init_error, isc_connect_reject, isc_unavailable})
        if (hasCode(code))
            return true;
    return false;
}

bool DbError::isLoginRefused() const
{
    return hasCode(isc_login);
}

bool DbError::isCancelled() const
{
    return hasCode(isc_cancelled);
}

} // namespace tal::db
