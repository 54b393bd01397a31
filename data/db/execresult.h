#pragma once

#include "data/db/columns.h"

namespace tal::db {

/// Result of a data-changing statement: the rows it touched and its RETURNING values.
struct ExecResult {
    qint64 affected = 0;
    Row returning;
};

} // namespace tal::db
