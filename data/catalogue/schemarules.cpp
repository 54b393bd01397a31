/*
 * Reads the statements of a schema script and turns those that create an index, add a foreign key
 * or create a trigger into SchemaRule records. Names, tables and columns are upper-cased so they
 * compare directly with what Inventory reads from a catalogue. Statements of any other kind are
 * skipped. creatingStatement finds the statement that creates a named generator or exception, so
 * it can be run before a trigger that needs it.
 */
#include "data/catalogue/schemarules.h"

#include <QRegularExpression>

namespace tal::catalogue {

namespace {

constexpr auto kCaseless = QRegularExpression::CaseInsensitiveOption;

// Splits "cod_pais , id" into COD_PAIS and ID. An empty text gives one empty entry, not an empty
// list.
QStringList columnList(const QString &text)
{
    QStringList columns;
    const auto parts = text.split(QLatin1Char(','));
    for (const QString &c : parts)
        columns << c.trimmed().toUpper();
    return columns;
}

// Collects the first capture of each match, upper-cased, once each, in the order the matches are
// first met.
QStringList allCaptured(const QRegularExpression &re, const QString &text)
{
    QStringList found;
    for (auto it = re.globalMatch(text); it.hasNext();) {
        const QString name = it.next().captured(1).toUpper();
        if (!found.contains(name))
            found << name;
    }
    return found;
}

} // namespace

std::vector<SchemaRule> schemaRules(const QStringList &statements)
{
    // Matches an optional UNIQUE and direction, then the name and table, then either a column list
    // in parentheses or COMPUTED BY (expression). DotMatchesEverything lets an expression span
    // several lines.
    static const QRegularExpression index(
        QStringLiteral(
            "^CREATE\\s+(UNIQUE\\s+)?(?:(ASC|ASCENDING|DESC|DESCENDING)\\s+)?INDEX\\s+(\\w+)\\s+ON\\s+(\\w+)\\s*"
            "(?:\\(([^)]*)\\)|COMPUTED\\s+BY\\s*\\((.*)\\))\\s*$"),
        kCaseless | QRegularExpression::DotMatchesEverythingOption);
    // Each column list is taken up to its first closing parenthesis.
    static const QRegularExpression foreignKey(
        QStringLiteral("^ALTER\\s+TABLE\\s+(\\w+)\\s+ADD\\s+CONSTRAINT\\s+(\\w+)\\s+FOREIGN\\s+KEY\\s*\\(([^)]*)\\)\\s*"
                       "REFERENCES\\s+(\\w+)\\s*\\(([^)]*)\\)"),
        kCaseless);
    static const QRegularExpression trigger(QStringLiteral("^CREATE\\s+TRIGGER\\s+(\\w+)\\s+FOR\\s+(\\w+)\\s"),
                                            kCaseless);
    // GEN_ID(name…) yields a trigger's generators and EXCEPTION name yields its exceptions.
    // "NEW.col = GEN_ID" marks the column a trigger fills from a generator.
    static const QRegularExpression generator(QStringLiteral("GEN_ID\\s*\\(\\s*(\\w+)"), kCaseless);
    static const QRegularExpression exception(QStringLiteral("\\bEXCEPTION\\s+(\\w+)"), kCaseless);
    static const QRegularExpression keyColumn(QStringLiteral("NEW\\.(\\w+)\\s*=\\s*GEN_ID"), kCaseless);

    std::vector<SchemaRule> rules;
    for (const QString &statement : statements) {
        SchemaRule rule;
        rule.statement = statement;
        // The patterns are tried in this order, and the first one that matches decides the kind.
        if (const auto m = index.match(statement); m.hasMatch()) {
            rule.kind = SchemaRule::Kind::Index;
            rule.unique = m.hasCaptured(1);
            // ASC, ASCENDING or no direction at all leave descending false.
            rule.descending = m.captured(2).startsWith(QLatin1String("DESC"), Qt::CaseInsensitive);
            rule.name = m.captured(3).toUpper();
            rule.table = m.captured(4).toUpper();
            // A column list and an expression exclude each other, so an expression index keeps its
            // columns empty.
            if (m.hasCaptured(5))
                rule.columns = columnList(m.captured(5));
            else
                rule.expression = m.captured(6).trimmed();
        } else if (const auto f = foreignKey.match(statement); f.hasMatch()) {
            rule.kind = SchemaRule::Kind::ForeignKey;
            rule.table = f.captured(1).toUpper();
            rule.name = f.captured(2).toUpper();
            rule.columns = columnList(f.captured(3));
            rule.references = f.captured(4).toUpper();
            rule.referencedColumns = columnList(f.captured(5));
        } else if (const auto t = trigger.match(statement); t.hasMatch()) {
            rule.kind = SchemaRule::Kind::Trigger;
            rule.name = t.captured(1).toUpper();
            rule.table = t.captured(2).toUpper();
            rule.generators = allCaptured(generator, statement);
            rule.exceptions = allCaptured(exception, statement);
            // Only the first "NEW.col = GEN_ID" assignment in the body is taken.
            if (const auto k = keyColumn.match(statement); k.hasMatch())
                rule.keyColumn = k.captured(1).toUpper();
        } else {
            continue;
        }
        rules.push_back(rule);
    }
    return rules;
}

QString creatingStatement(const QStringList &statements, const QString &what, const QString &name)
{
    // The name is escaped and must end at a word boundary, so GEN_A does not match a statement
    // creating GEN_AB. The `what` value goes into the pattern unescaped, as a keyword.
    const QRegularExpression creates(
        QStringLiteral("^CREATE\\s+%1\\s+%2\\b").arg(what, QRegularExpression::escape(name)), kCaseless);
    for (const QString &statement : statements)
        if (creates.match(statement).hasMatch())
            return statement;
    return {};
}

} // namespace tal::catalogue
