#pragma once

#include "data/db/columns.h"

#include <memory>

namespace tal::db {

/// Rows read whole by one statement.
struct ResultSet {
    std::shared_ptr<const Columns> columns = std::make_shared<Columns>();
    std::vector<Row> rows;

    int indexOf(const QString &name) const; ///< case-insensitive; -1 when absent
    int size() const { return int(rows.size()); }
    bool empty() const { return rows.empty(); }

    /// Takes one row as a select hands it on, the columns with the first; false once `maxRows`
    /// are held (-1: no limit), which stops the select.
    bool take(const Columns &shape, Row &&row, int maxRows);
};

} // namespace tal::db
