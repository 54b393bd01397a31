/*
 * Takes a snapshot of what a Firebird catalogue holds of the schema's rules by querying its system
 * tables once, in the constructor. It then answers from memory whether each rule of the script
 * stands in the catalogue. The indexes are read first, because both the index segments and the
 * foreign keys look indexes up by name. standing dispatches on the rule's kind to a check that
 * first tries the rule's own name and then looks for an equivalent object under any name.
 */
#include "data/catalogue/inventory.h"

namespace tal::catalogue {

namespace {

// Names in the system tables are fixed-width and padded with blanks, so each one is trimmed before
// it is used as a key or compared.
QString text(const db::Row &row, int column)
{
    return row.value(column).toString().trimmed();
}

// Any nonzero value counts as set. The queries coalesce null flags to 0 first, so a null reads as
// unset.
bool flag(const db::Row &row, int column)
{
    return row.value(column).toInt() != 0;
}

} // namespace

Inventory::Inventory(db::Connection &connection)
{
    // The columns are name, table, unique flag, index type (read as descending), inactive flag,
    // and whether the index is on an expression.
    const db::ResultSet indexes =
        connection.query(QStringLiteral("select rdb$index_name, rdb$relation_name, coalesce(rdb$unique_flag, 0), "
                                        "coalesce(rdb$index_type, 0), coalesce(rdb$index_inactive, 0), "
                                        "iif(rdb$expression_blr is null, 0, 1) from rdb$indices"));
    for (const db::Row &row : indexes.rows)
        indexes_.insert(text(row, 0), Index{text(row, 1), {}, flag(row, 2), flag(row, 3), !flag(row, 4)});
    // Ordering by field position keeps each index's columns in their declared order. This matters
    // because the checks compare them as ordered lists. Segments of an index not read above are
    // ignored.
    const db::ResultSet segments = connection.query(QStringLiteral(
        "select rdb$index_name, rdb$field_name from rdb$index_segments order by rdb$index_name, rdb$field_position"));
    for (const db::Row &row : segments.rows)
        if (auto it = indexes_.find(text(row, 0)); it != indexes_.end())
            it->columns << text(row, 1);

    // Each foreign key is joined through rdb$ref_constraints to the unique constraint it refers
    // to, and that constraint's table becomes references. The key's columns are taken from its own
    // index, so the segments must already be loaded.
    const db::ResultSet keys = connection.query(
        QStringLiteral("select c.rdb$constraint_name, c.rdb$relation_name, c.rdb$index_name, p.rdb$relation_name\n"
                       "from rdb$relation_constraints c\n"
                       "join rdb$ref_constraints r on r.rdb$constraint_name = c.rdb$constraint_name\n"
                       "join rdb$relation_constraints p on p.rdb$constraint_name = r.rdb$const_name_uq\n"
                       "where c.rdb$constraint_type = 'FOREIGN KEY'"));
    for (const db::Row &row : keys.rows)
        foreignKeys_.insert(text(row, 0), ForeignKey{text(row, 1), indexes_.value(text(row, 2)).columns, text(row, 3)});

    // Only triggers bound to a table are read; triggers without a relation name are left out.
    const db::ResultSet triggers =
        connection.query(QStringLiteral("select rdb$trigger_name, coalesce(rdb$trigger_inactive, 0) from rdb$triggers "
                                        "where rdb$relation_name is not null"));
    for (const db::Row &row : triggers.rows)
        triggers_.insert(text(row, 0), !flag(row, 1));
    // Collects each table that has an active trigger depending on a generator, as the field's
    // comment states. triggerStanding uses this set to accept a key-assigning trigger that has
    // another name.
    const db::ResultSet assigning =
        connection.query(QStringLiteral("select distinct t.rdb$relation_name from rdb$triggers t\n"
                                        "join rdb$dependencies d on d.rdb$dependent_name = t.rdb$trigger_name and "
                                        "d.rdb$depended_on_type = 14\n"
                                        "where coalesce(t.rdb$trigger_inactive, 0) = 0"));
    for (const db::Row &row : assigning.rows)
        tablesAssigningKeys_.insert(text(row, 0));

    for (const db::Row &row : connection.query(QStringLiteral("select rdb$generator_name from rdb$generators")).rows)
        generators_.insert(text(row, 0));
    for (const db::Row &row : connection.query(QStringLiteral("select rdb$exception_name from rdb$exceptions")).rows)
        exceptions_.insert(text(row, 0));
}

// Each kind returns from inside the switch, so the final Missing is reached only for a value
// outside the enum.
Inventory::Standing Inventory::standing(const SchemaRule &rule) const
{
    switch (rule.kind) {
    case SchemaRule::Kind::Index:
        return indexStanding(rule);
    case SchemaRule::Kind::ForeignKey:
        return foreignKeyStanding(rule);
    case SchemaRule::Kind::Trigger:
        return triggerStanding(rule);
    }
    return Standing::Missing;
}

Inventory::Standing Inventory::indexStanding(const SchemaRule &rule) const
{
    // A name match decides on its own: an index with the rule's name counts even if its table or
    // columns differ.
    if (const auto it = indexes_.constFind(rule.name); it != indexes_.constEnd())
        return it->active ? Standing::Present : Standing::Inactive;
    if (rule.columns.isEmpty())
        return Standing::Missing; // an index on an expression is known by its name alone
    // Only active indexes on the same table with exactly the same columns, in the same order,
    // qualify. A unique rule needs a unique index of either direction. A non-unique rule accepts
    // any index of its direction, unique or not. For example, a unique rule on (COD_PESSOAL,
    // NUM_COD_PESSOAL) is met by an active unique descending index on those columns, but not by a
    // non-unique one.
    for (const Index &index : indexes_) {
        if (!index.active || index.table != rule.table || index.columns != rule.columns)
            continue;
        // A unique index keeps the rows apart whichever way it runs; another serves its reads.
        if (rule.unique ? index.unique : index.descending == rule.descending)
            return Standing::Present;
    }
    return Standing::Missing;
}

Inventory::Standing Inventory::foreignKeyStanding(const SchemaRule &rule) const
{
    // Foreign keys have no inactive state here. A name match is Present, and so is any key with
    // the same table, the same ordered columns and the same referenced table. The referenced
    // columns are not compared.
    if (foreignKeys_.contains(rule.name))
        return Standing::Present;
    for (const ForeignKey &key : foreignKeys_)
        if (key.table == rule.table && key.columns == rule.columns && key.references == rule.references)
            return Standing::Present;
    return Standing::Missing;
}

Inventory::Standing Inventory::triggerStanding(const SchemaRule &rule) const
{
    // A stored false means the trigger is there but switched off.
    if (const auto it = triggers_.constFind(rule.name); it != triggers_.constEnd())
        return *it ? Standing::Present : Standing::Inactive;
    // A catalogue made elsewhere gives its keys through triggers and generators of its own names.
    if (rule.assignsKeys() && tablesAssigningKeys_.contains(rule.table))
        return Standing::Present;
    return Standing::Missing;
}

} // namespace tal::catalogue
