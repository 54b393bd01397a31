#pragma once

#include <QString>

namespace tal::db {

/// Connection-string settings, kept apart from the code: the password never appears in logs or boxes.
struct Credentials {
    QString user;
    QString password;
    /// ISC_USER and ISC_PASSWORD as every Firebird client reads them, else SYSDBA / masterkey.
    static Credentials fromEnvironment();
};

} // namespace tal::db
