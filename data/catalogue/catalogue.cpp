/*
 * Builds a new catalogue from the schema script compiled into the program's resources.
 * schemaScript reads the script, splitScript cuts it into single statements, and createWithSchema
 * creates the database file and then runs each statement over one connection, in the script's
 * order.
 */
#include "data/catalogue/catalogue.h"

#include <QFile>
#include <QRegularExpression>

namespace tal::catalogue {

QString schemaScript()
{
    QFile file(QStringLiteral(":/data/schema.sql"));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("schema script missing from resources");
    return QString::fromUtf8(file.readAll());
}

QStringList splitScript(const QString &script)
{
    // Matches a whole trimmed line such as "SET TERM ^ ;" and captures the new terminator first.
    // It is tried only between statements, never inside one.
    static const QRegularExpression setTerm(QStringLiteral("^\\s*SET\\s+TERM\\s+(\\S+)\\s+(\\S+)\\s*$"),
                                            QRegularExpression::CaseInsensitiveOption);
    QStringList statements;
    QString terminator = QStringLiteral(";");
    QString current;
    const auto lines = script.split(QLatin1Char('\n'));
    for (const QString &rawLine : lines) {
        const QString line = rawLine.trimmed();
        // Blank lines and "--" comment lines are dropped only between statements; inside a
        // statement they stay with its text.
        if (current.isEmpty() && (line.isEmpty() || line.startsWith(QLatin1String("--"))))
            continue;
        if (current.isEmpty()) {
            // "SET TERM ^ ;" ends with the old terminator; the new one is the first word.
            const auto m = setTerm.match(line);
            if (m.hasMatch()) {
                terminator = m.captured(1);
                continue;
            }
        }
        // The raw line is kept so the statement keeps its own layout, while the terminator test
        // uses the trimmed copy. For example, after "SET TERM ^ ;" a trigger body full of ";"
        // lines goes on until a line ending in "^", and that "^" is chopped off below.
        current += rawLine + QLatin1Char('\n');
        if (line.endsWith(terminator)) {
            QString statement = current.trimmed();
            statement.chop(terminator.size());
            statement = statement.trimmed();
            current.clear();
            // An empty piece (a bare terminator) and a lone COMMIT, in any letter case, are not
            // kept as statements.
            if (!statement.isEmpty() && statement.compare(QLatin1String("COMMIT"), Qt::CaseInsensitive) != 0)
                statements.append(statement);
        }
    }
    return statements;
}

void createWithSchema(const QString &path, const db::Credentials &credentials)
{
    // The file is created before the connection opens it, and the statements run in script order,
    // so each statement may rely on objects made by earlier ones.
    db::Connection::createDatabase(path, credentials);
    db::Connection connection;
    connection.setCredentials(credentials);
    connection.setDatabase(path);
    const QStringList statements = splitScript(schemaScript());
    for (const QString &statement : statements)
        connection.executeImmediate(statement);
}

} // namespace tal::catalogue
