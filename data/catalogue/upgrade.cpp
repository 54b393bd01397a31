#include "data/catalogue/upgrade.h"

#include "data/catalogue/catalogue.h"
#include "data/catalogue/inventory.h"

namespace tal::catalogue {

namespace {

// Every name pasted into the statements below comes from the program's own schema script.

/// "c.A = p.X and c.B = p.Y" for the columns of a foreign key.
QString sameValues(const SchemaRule &key)
{
    QStringList pairs;
    for (qsizetype i = 0; i < key.columns.size() && i < key.referencedColumns.size(); ++i)
        pairs << QStringLiteral("p.%1 = c.%2").arg(key.referencedColumns[i], key.columns[i]);
    return pairs.join(QStringLiteral(" and "));
}

/// "c.A is not null and c.B is not null": the rows a foreign key checks.
QString allGiven(const SchemaRule &key)
{
    QStringList given;
    for (const QString &c : key.columns)
        given << QStringLiteral("c.%1 is not null").arg(c);
    return given.join(QStringLiteral(" and "));
}

/// The rows a unique index binds, grouped by the value they hold: its columns (rows where all of
/// them are null are not bound) or its expression (null is not bound).
QString repeatedValues(const SchemaRule &index)
{
    if (!index.expression.isEmpty())
        return QStringLiteral("select count(*) as n from (select %1 as k from %2) a\n"
                              "where k is not null group by k having count(*) > 1")
            .arg(index.expression, index.table);
    QStringList given;
    for (const QString &c : index.columns)
        given << c + QStringLiteral(" is not null");
    const QString columns = index.columns.join(QStringLiteral(", "));
    return QStringLiteral("select %1, count(*) as n from %2\nwhere %3 group by %1 having count(*) > 1")
        .arg(columns, index.table, given.join(QStringLiteral(" or ")));
}

} // namespace

Upgrade::Upgrade(db::Connection &connection) : Upgrade(connection, schemaScript()) {}

Upgrade::Upgrade(db::Connection &connection, const QString &script)
    : connection_(connection), statements_(splitScript(script))
{
}

std::vector<SchemaRule> Upgrade::missing()
{
    const Inventory inventory(connection_);
    std::vector<SchemaRule> lacking;
    for (const SchemaRule &rule : schemaRules(statements_))
        if (inventory.standing(rule) != Inventory::Standing::Present)
            lacking.push_back(rule);
    return lacking;
}

std::optional<Obstacle> Upgrade::obstacleTo(const SchemaRule &rule)
{
    Obstacle found;
    found.rule = rule;
    if (rule.kind == SchemaRule::Kind::Index && rule.unique) {
        const db::ResultSet counts = connection_.query(QStringLiteral("select count(*), coalesce(sum(n), 0) from (\n") +
                                                       repeatedValues(rule) + QStringLiteral("\n) r"));
        found.kind = Obstacle::Kind::Repeated;
        found.values = counts.rows.front().value(0).toLongLong();
        found.rows = counts.rows.front().value(1).toLongLong();
    } else if (rule.kind == SchemaRule::Kind::ForeignKey) {
        found.kind = Obstacle::Kind::Dangling;
        found.rows = connection_
                         .scalar(QStringLiteral("select count(*) from %1 c\nwhere %2 and not exists "
                                                "(select 1 from %3 p where %4)")
                                     .arg(rule.table, allGiven(rule), rule.references, sameValues(rule)))
                         .toLongLong();
        found.values = found.rows;
    }
    if (found.rows == 0)
        return std::nullopt;
    return found;
}

UpgradeReport Upgrade::run()
{
    UpgradeReport report;
    const Inventory before(connection_);
    for (const SchemaRule &rule : schemaRules(statements_)) {
        const Inventory::Standing standing = before.standing(rule);
        if (standing == Inventory::Standing::Present)
            continue;
        try {
            // The engine checks the rows itself as it adds the rule; they are counted only when it
            // refuses, which spares a large catalogue a second pass over its tables.
            add(rule, standing == Inventory::Standing::Inactive);
            report.added << rule.name;
        } catch (const db::DbError &e) {
            if (e.isCancelled() || e.isLostConnection() || e.isUnreachable())
                throw; // the collector stopped the wait, or the server went: the rest waits for next time
            try {
                if (auto obstacle = obstacleTo(rule)) {
                    report.obstacles.push_back(*obstacle);
                    continue;
                }
            } catch (const db::DbError &) {
            }
            // A table or column the rule needs that this catalogue lacks, or tables another user
            // has open: the rest goes on, and this one is tried again next time.
            report.refused << rule.name + QStringLiteral(": ") + e.text();
        }
    }
    return report;
}

void Upgrade::add(const SchemaRule &rule, bool switchOn)
{
    if (switchOn) {
        connection_.executeImmediate(
            QStringLiteral("alter %1 %2 active")
                .arg(rule.kind == SchemaRule::Kind::Trigger ? QStringLiteral("trigger") : QStringLiteral("index"),
                     rule.name));
        return;
    }
    if (rule.kind == SchemaRule::Kind::Trigger)
        createWhatTriggerNeeds(rule);
    connection_.executeImmediate(rule.statement);
}

void Upgrade::createWhatTriggerNeeds(const SchemaRule &trigger)
{
    const Inventory inventory(connection_);
    for (const QString &exception : trigger.exceptions)
        if (!inventory.hasException(exception))
            connection_.executeImmediate(creatingStatement(statements_, QStringLiteral("EXCEPTION"), exception));
    for (const QString &generator : trigger.generators) {
        if (!inventory.hasGenerator(generator))
            connection_.executeImmediate(creatingStatement(statements_, QStringLiteral("GENERATOR"), generator));
        keepGeneratorAboveKeys(generator, trigger);
    }
}

void Upgrade::keepGeneratorAboveKeys(const QString &generator, const SchemaRule &trigger)
{
    if (!trigger.assignsKeys())
        return;
    connection_.inTransaction({}, [&](db::Transaction &t) {
        const qint64 highest =
            t.query(QStringLiteral("select coalesce(max(%1), 0) from %2").arg(trigger.keyColumn, trigger.table))
                .rows.front()
                .value(0)
                .toLongLong();
        const qint64 now = t.query(QStringLiteral("select gen_id(%1, 0) from rdb$database").arg(generator))
                               .rows.front()
                               .value(0)
                               .toLongLong();
        if (now < highest)
            t.query(QStringLiteral("select gen_id(%1, ?) from rdb$database").arg(generator), {highest - now});
    });
}

} // namespace tal::catalogue
