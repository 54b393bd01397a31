#pragma once
// Bringing a catalogue made elsewhere (or by an older program) up to what a new catalogue
// guarantees: the schema script's indexes, foreign keys and triggers that it lacks are added where
// its data allows, and nothing stored is changed. What the data keeps out is reported, with the
// rows in the way.

#include "data/catalogue/schemarules.h"
#include "data/db/fbclient.h"

#include <optional>

namespace tal::catalogue {

/// Data that keeps a rule out of the catalogue.
struct Obstacle {
    enum class Kind {
        Repeated, ///< a unique index: values that more than one row holds
        Dangling, ///< a foreign key: rows naming a row that is not there
    };
    Kind kind = Kind::Repeated;
    SchemaRule rule;
    qint64 values = 0; ///< Repeated: how many values more than one row holds
    qint64 rows = 0;   ///< the rows in the way
};

struct UpgradeReport {
    QStringList added;               ///< the rules added or switched on, by name
    std::vector<Obstacle> obstacles; ///< the rules the data keeps out
    /// The rules the catalogue would not take now (another user has its tables open, say), with
    /// the engine's reason: they are tried again at the next upgrade.
    QStringList refused;
};

class Upgrade {
public:
    explicit Upgrade(db::Connection &connection);
    /// For tests: another script than the program's.
    Upgrade(db::Connection &connection, const QString &script);

    /// The script's rules that the catalogue lacks or has switched off, in the script's order.
    std::vector<SchemaRule> missing();
    /// What keeps `rule` out of the catalogue's data, if anything.
    std::optional<Obstacle> obstacleTo(const SchemaRule &rule);
    /// Adds every missing rule that the data allows. Throws when the call is cancelled or the
    /// connection is lost (what was added stays).
    UpgradeReport run();

private:
    void add(const SchemaRule &rule, bool switchOn);
    /// Creates, as the script does, the generators and exceptions a trigger needs that are missing.
    void createWhatTriggerNeeds(const SchemaRule &trigger);
    /// A generator that starts giving keys to a table that has rows gives keys above them.
    void keepGeneratorAboveKeys(const QString &generator, const SchemaRule &trigger);

    db::Connection &connection_;
    QStringList statements_;
};

} // namespace tal::catalogue
