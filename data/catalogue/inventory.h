#pragma once
// What a catalogue holds of the schema's rules, read from its system tables: indexes, foreign
// keys, triggers, generators and exceptions, whatever their names.

#include "data/catalogue/schemarules.h"
#include "data/db/fbclient.h"

#include <QHash>
#include <QSet>

namespace tal::catalogue {

class Inventory {
public:
    /// Reads the catalogue's rules now.
    explicit Inventory(db::Connection &connection);

    /// How a rule of the script stands in the catalogue.
    enum class Standing { Present, Missing, Inactive };
    /// Present when the catalogue has the rule under its name or has one that does the same (an
    /// index on the same columns, unique when the rule is; a foreign key between the same columns;
    /// any trigger assigning the table's keys from a generator for one that does). Inactive when
    /// the rule's name is there but switched off.
    Standing standing(const SchemaRule &rule) const;

    bool hasGenerator(const QString &name) const { return generators_.contains(name); }
    bool hasException(const QString &name) const { return exceptions_.contains(name); }

private:
    struct Index {
        QString table;
        QStringList columns; // empty for an index on an expression
        bool unique = false;
        bool descending = false;
        bool active = true;
    };
    struct ForeignKey {
        QString table;
        QStringList columns;
        QString references;
    };
    Standing indexStanding(const SchemaRule &rule) const;
    Standing foreignKeyStanding(const SchemaRule &rule) const;
    Standing triggerStanding(const SchemaRule &rule) const;

    QHash<QString, Index> indexes_;          // by name
    QHash<QString, ForeignKey> foreignKeys_; // by constraint name
    QHash<QString, bool> triggers_;          // by name: active
    QSet<QString> tablesAssigningKeys_;      // an active trigger of theirs draws from a generator
    QSet<QString> generators_;
    QSet<QString> exceptions_;
};

} // namespace tal::catalogue
