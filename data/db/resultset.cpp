/*
 * Collects a select's rows in memory under one shared column description.
 */
#include "data/db/resultset.h"

namespace tal::db {

int ResultSet::indexOf(const QString &name) const
{
    for (size_t i = 0; i < columns->size(); ++i)
        if ((*columns)[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

bool ResultSet::take(const Columns &shape, Row &&row, int maxRows)
{
    if (rows.empty())
        columns = std::make_shared<const Columns>(shape);
    rows.push_back(std::move(row));
    // With maxRows 1, the first row makes the size 1, which is not below 1, so false stops the
    // select.
    return maxRows < 0 || int(rows.size()) < maxRows;
}

} // namespace tal::db
