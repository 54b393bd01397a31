/*
 * Carries out the two repairs an older catalogue may need before the schema's rules can be added.
 * It renumbers items that repeat a personal code and number, and it empties foreign-key columns
 * that name missing rows. repair walks the obstacles, skips those that repairable rejects, and
 * dispatches on the obstacle's kind. The outcome of every repair is gathered into one
 * RepairReport.
 */
#include "data/catalogue/repair.h"

#include <QHash>
#include <QSet>

namespace tal::catalogue {

namespace {

const QString kNumber = QStringLiteral("NUM_COD_PESSOAL");

// A repeated-value obstacle is repairable only when its rule involves NUM_COD_PESSOAL. The column
// match is exact and upper case; a match inside an index expression ignores case.
bool bindsPersonalNumbers(const SchemaRule &rule)
{
    return rule.columns.contains(kNumber) || rule.expression.contains(kNumber, Qt::CaseInsensitive);
}

/// The entries of the list of personal codes, by the key the items hold as text.
QHash<QString, QString> personalCodeNames(db::Transaction &t)
{
    QHash<QString, QString> names;
    // The keys are the ids as text, because items hold the personal code as text. Codes are
    // trimmed before they are looked up below.
    for (const db::Row &row : t.query(QStringLiteral("select id, descricao from codigo_pessoal")).rows)
        names.insert(row.value(0).toString(), row.value(1).toString());
    return names;
}

std::vector<Renumbered> renumberRepeated(db::Connection &connection, const QString &table)
{
    std::vector<Renumbered> changed;
    // The table is held against other writers meanwhile: no item is saved between the reading of
    // the highest numbers and the new ones.
    connection.inTransaction({table}, [&](db::Transaction &t) {
        const QHash<QString, QString> names = personalCodeNames(t);
        // Sorting by code, then number, then id puts the lowest id first among rows that share a
        // code and number, so that row is the one that keeps its number.
        const db::ResultSet items =
            t.query(QStringLiteral("select id, cod_pessoal, num_cod_pessoal from %1\n"
                                   "where coalesce(cod_pessoal, '') <> '' and num_cod_pessoal is not null\n"
                                   "order by cod_pessoal, num_cod_pessoal, id")
                        .arg(table));
        // The highest number of each code is found before any change, so new numbers start above
        // every existing one. For example, code MP with numbers 1, 2, 2, 5: the second 2 becomes
        // 6.
        QHash<QString, int> highest;
        for (const db::Row &row : items.rows)
            highest[row.value(1).toString()] = std::max(highest.value(row.value(1).toString()), row.value(2).toInt());
        QSet<QPair<QString, int>> taken;
        for (const db::Row &row : items.rows) {
            const QString code = row.value(1).toString();
            const int number = row.value(2).toInt();
            if (!taken.contains({code, number})) {
                taken.insert({code, number}); // the first saved keeps it
                continue;
            }
            // Each renumbering raises the code's highest, so two repeats of one code get
            // consecutive new numbers and never collide with each other.
            const int next = ++highest[code];
            t.execute(QStringLiteral("update %1 set num_cod_pessoal = ? where id = ?").arg(table),
                      {next, row.value(0)});
            // codeName is empty when the code has no entry in the list of personal codes.
            changed.push_back({table, row.value(0).toInt(), code, names.value(code.trimmed()), number, next});
        }
    });
    return changed;
}

qint64 emptyDangling(db::Connection &connection, const SchemaRule &key)
{
    // The foreign keys of the script are of one column each.
    const QString column = key.columns.value(0);
    // Sets to null every non-null value that has no matching row in the referenced table, and
    // returns how many rows changed. No row is deleted.
    return connection
        .execute(QStringLiteral("update %1 c set %2 = null\n"
                                "where c.%2 is not null and not exists (select 1 from %3 p where p.%4 = c.%2)")
                     .arg(key.table, column, key.references, key.referencedColumns.value(0)))
        .affected;
}

} // namespace

bool repairable(const Obstacle &obstacle)
{
    if (obstacle.kind == Obstacle::Kind::Repeated)
        return bindsPersonalNumbers(obstacle.rule);
    // Any obstacle that is not a repeat is treated as a foreign key and needs exactly one column
    // on each side.
    return obstacle.rule.columns.size() == 1 && obstacle.rule.referencedColumns.size() == 1;
}

RepairReport repair(db::Connection &connection, const std::vector<Obstacle> &obstacles)
{
    RepairReport report;
    for (const Obstacle &obstacle : obstacles) {
        if (!repairable(obstacle))
            continue;
        if (obstacle.kind == Obstacle::Kind::Repeated) {
            // Each repeated obstacle renumbers its table in its own transaction, so repeats in
            // several tables are committed separately.
            auto changed = renumberRepeated(connection, obstacle.rule.table);
            report.renumbered.insert(report.renumbered.end(), changed.begin(), changed.end());
        } else {
            report.emptied.emplace_back(obstacle.rule, emptyDangling(connection, obstacle.rule));
        }
    }
    return report;
}

} // namespace tal::catalogue
