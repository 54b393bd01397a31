#pragma once
// The rules of the schema script that keep a catalogue's data sound (unique and other indexes,
// foreign keys, triggers), each with what it takes to tell whether a catalogue already has it.

#include <QString>
#include <QStringList>

#include <vector>

namespace tal::catalogue {

struct SchemaRule {
    enum class Kind { Index, ForeignKey, Trigger };
    Kind kind = Kind::Index;
    QString name;
    QString table;
    /// An index's or a foreign key's columns, upper case; empty for an index on an expression.
    QStringList columns;
    /// An index on an expression: the expression.
    QString expression;
    bool unique = false;
    bool descending = false;
    /// A foreign key's table and columns.
    QString references;
    QStringList referencedColumns;
    /// A trigger's generators (GEN_ID) and exceptions, which it needs in place before it.
    QStringList generators;
    QStringList exceptions;
    /// The key column a trigger fills from its generator, when it assigns keys.
    QString keyColumn;
    /// The script's statement that makes the rule.
    QString statement;

    bool assignsKeys() const { return kind == Kind::Trigger && !keyColumn.isEmpty(); }
};

/// The rules among the statements of a schema script, in the script's order.
std::vector<SchemaRule> schemaRules(const QStringList &statements);

/// The statement of `statements` that creates the generator or exception `name` (empty when none).
QString creatingStatement(const QStringList &statements, const QString &what, const QString &name);

} // namespace tal::catalogue
