#pragma once
// The repairs that let an older catalogue take the rules its data kept out, made only when the
// collector asks for them: an item that repeats the personal code and number of an item saved
// before it gets the next free number of its code; a code or link naming a row that is no longer
// there is emptied. No row is deleted.

#include "data/catalogue/upgrade.h"

namespace tal::catalogue {

/// An item given a new personal number.
struct Renumbered {
    QString table;
    int id = 0;
    QString code;     ///< the personal code as the item holds it
    QString codeName; ///< its entry in the list of personal codes, when there is one
    int from = 0;
    int to = 0;
};

struct RepairReport {
    std::vector<Renumbered> renumbered;
    /// The rows whose code or link was emptied, by the foreign key that named them.
    std::vector<std::pair<SchemaRule, qint64>> emptied;
};

/// Whether the repairs can take `obstacle` away.
bool repairable(const Obstacle &obstacle);

/// Repairs what stands in the way of the repairable `obstacles`.
RepairReport repair(db::Connection &connection, const std::vector<Obstacle> &obstacles);

} // namespace tal::catalogue
