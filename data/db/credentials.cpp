/*
 * Reads the Firebird client's user and password variables, each falling back on its own to SYSDBA
 * or masterkey when unset or empty.
 */
#include "data/db/credentials.h"

namespace tal::db {

Credentials Credentials::fromEnvironment()
{
    const QString user = qEnvironmentVariable("ISC_USER");
    const QString password = qEnvironmentVariable("ISC_PASSWORD");
    return {user.isEmpty() ? QStringLiteral("SYSDBA") : user,
            password.isEmpty() ? QStringLiteral("masterkey") : password};
}

} // namespace tal::db
