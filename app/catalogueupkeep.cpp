/*
 * Runs the catalogue upgrade at login and turns what it reports into Portuguese messages for the
 * collector. keepCatalogueUpToDate runs catalogue::Upgrade; any obstacles go through
 * obstacleLines, which builds each line from count, rowsOf and namedBy, and bullets joins the
 * lines. A user who may only insert is warned. A user who may edit is asked, and on yes
 * catalogue::repair runs before a second upgrade run, so the closing report sets repairLines
 * beside whatever still stands in the way.
 */
#include "app/catalogueupkeep.h"

#include "ui/formkit/guard.h"
#include "ui/formkit/messages.h"

namespace tal {

namespace {

using catalogue::Obstacle;

/// "1 moeda" / "3 moedas".
QString count(qint64 n, const QString &one, const QString &many)
{
    // Only exactly 1 takes the singular: count(1, "moeda", "moedas") gives "1 moeda", while 0
    // gives "0 moedas".
    return QString::number(n) + QLatin1Char(' ') + (n == 1 ? one : many);
}

/// The rows of a table as the collector calls them.
QString rowsOf(const QString &table, qint64 n)
{
    if (table == QLatin1String("MOEDA"))
        return count(n, QStringLiteral("moeda"), QStringLiteral("moedas"));
    if (table == QLatin1String("NOTA"))
        return count(n, QStringLiteral("nota"), QStringLiteral("notas"));
    if (table == QLatin1String("HISTORICO_MOEDA"))
        return count(n, QStringLiteral("linha do histórico das moedas"),
                     QStringLiteral("linhas do histórico das moedas"));
    if (table == QLatin1String("HISTORICO_NOTA"))
        return count(n, QStringLiteral("linha do histórico das notas"),
                     QStringLiteral("linhas do histórico das notas"));
    // A table not named above keeps its own name, so 2 rows of table X read "2 registos de X".
    return count(n, QStringLiteral("registo de ") + table, QStringLiteral("registos de ") + table);
}

/// What a code or link column names, as "um país".
QString namedBy(const QString &column)
{
    static const QHash<QString, QString> names = {
        {QStringLiteral("COD_EPOCA"), QStringLiteral("uma época")},
        {QStringLiteral("COD_FORMATO"), QStringLiteral("um formato")},
        {QStringLiteral("COD_PAIS"), QStringLiteral("um país")},
        {QStringLiteral("COD_COMPLEMENTO"), QStringLiteral("um complemento")},
        {QStringLiteral("COD_COLECCAO"), QStringLiteral("uma colecção")},
        {QStringLiteral("LOCAL_AQUISICAO"), QStringLiteral("um local de aquisição")},
        {QStringLiteral("COD_SITUACAO"), QStringLiteral("uma situação")},
        {QStringLiteral("COD_ESTADO"), QStringLiteral("um estado")},
        {QStringLiteral("MOEDA_COMPRA"), QStringLiteral("uma moeda de compra")},
        {QStringLiteral("NOTA_COMPRA"), QStringLiteral("uma moeda de compra")},
        {QStringLiteral("MOEDA_VENDA"), QStringLiteral("uma moeda de venda")},
        {QStringLiteral("NOTA_VENDA"), QStringLiteral("uma moeda de venda")},
        {QStringLiteral("MOEDA_VALOR_COMERCIAL"), QStringLiteral("uma moeda do valor de colecção")},
        {QStringLiteral("NOTA_VALOR_COMERCIAL"), QStringLiteral("uma moeda do valor de colecção")},
    };
    // A column not in the map shows its own name, as "um código (X)" for column X.
    return names.value(column, QStringLiteral("um código (%1)").arg(column));
}

QString obstacleLine(const Obstacle &o)
{
    const catalogue::SchemaRule &rule = o.rule;
    // A repeated value is worded as repeated personal numbers only when repairable() accepts it;
    // o.values counts the numbers and o.rows the rows that share them. Any other repeat names the
    // rule instead.
    if (o.kind == Obstacle::Kind::Repeated) {
        if (repairable(o))
            return QStringLiteral("%1 nas %2: %3 partilham o código pessoal e o número com outra")
                .arg(count(o.values, QStringLiteral("número pessoal repetido"),
                           QStringLiteral("números pessoais repetidos")),
                     rule.table == QLatin1String("NOTA") ? QStringLiteral("notas") : QStringLiteral("moedas"),
                     rowsOf(rule.table, o.rows));
        return QStringLiteral("%1 com valores repetidos (%2)").arg(rowsOf(rule.table, o.rows), rule.name);
    }
    // A rule pointing at MOEDA or NOTA is a link to a record; any other is a code from a list,
    // named by its first column.
    if (rule.references == QLatin1String("MOEDA") || rule.references == QLatin1String("NOTA"))
        return QStringLiteral("%1 de uma %2 que já não existe")
            .arg(rowsOf(rule.table, o.rows),
                 rule.references == QLatin1String("NOTA") ? QStringLiteral("nota") : QStringLiteral("moeda"));
    return QStringLiteral("%1 com %2 que já não está na lista")
        .arg(rowsOf(rule.table, o.rows), namedBy(rule.columns.value(0)));
}

QString bullets(const QStringList &lines)
{
    // Lines are joined into one bulleted sentence, so {"a", "b"} becomes "• a;\n• b.". Every
    // caller here passes a non-empty list.
    return QStringLiteral("• ") + lines.join(QStringLiteral(";\n• ")) + QLatin1Char('.');
}

QString itemWord(const QString &table)
{
    // Any table other than NOTA is worded as a coin.
    return table == QLatin1String("NOTA") ? QStringLiteral("Nota") : QStringLiteral("Moeda");
}

} // namespace

QStringList obstacleLines(const std::vector<Obstacle> &obstacles)
{
    QStringList lines;
    for (const Obstacle &o : obstacles)
        lines << obstacleLine(o);
    return lines;
}

QStringList repairLines(const catalogue::RepairReport &report)
{
    // With 15 renumbered records, 12 lines are shown and then "e mais 3 com número novo".
    constexpr int kShown = 12;
    QStringList lines;
    for (const catalogue::Renumbered &r : report.renumbered) {
        if (lines.size() == kShown)
            break;
        // The code's name is shown when there is one, and the raw code otherwise.
        const QString code = r.codeName.isEmpty() ? r.code : r.codeName;
        lines << QStringLiteral("%1 %2, código %3: o número %4 passou a %5")
                     .arg(itemWord(r.table), QString::number(r.id), code, QString::number(r.from),
                          QString::number(r.to));
    }
    if (report.renumbered.size() > size_t(kShown))
        lines << QStringLiteral("e mais %1 com número novo").arg(report.renumbered.size() - size_t(kShown));
    for (const auto &[rule, rows] : report.emptied) {
        // Rules whose repair emptied no rows add no line.
        if (rows == 0)
            continue;
        if (rule.references == QLatin1String("MOEDA") || rule.references == QLatin1String("NOTA"))
            lines << QStringLiteral("%1 %2 de apontar para uma ficha que já não existia")
                         .arg(rowsOf(rule.table, rows),
                              rows == 1 ? QStringLiteral("deixou") : QStringLiteral("deixaram"));
        else
            lines << QStringLiteral("%1 %2 sem %3 que já não estava na lista")
                         .arg(rowsOf(rule.table, rows), rows == 1 ? QStringLiteral("ficou") : QStringLiteral("ficaram"),
                              namedBy(rule.columns.value(0)));
    }
    return lines;
}

void keepCatalogueUpToDate(QWidget *parent, db::Connection &connection, const AccessRights &rights)
{
    // With neither right, the upgrade does not run at all.
    if (!rights.insert && !rights.edit)
        return; // a user who changes nothing leaves the catalogue as it is
    // Database errors thrown inside go to the error box through guard, not out to the caller.
    guard(parent, [&] {
        catalogue::Upgrade upgrade(connection);
        const catalogue::UpgradeReport report = upgrade.run();
        // When the upgrade meets no obstacle, it finishes without any message.
        if (report.obstacles.empty())
            return;
        bool repeated = false;
        // Any repeated value picks the closing sentence that says Talerium itself still gives no
        // repeated numbers.
        for (const Obstacle &o : report.obstacles)
            repeated = repeated || o.kind == Obstacle::Kind::Repeated;
        const QString found =
            QStringLiteral("Este catálogo não tem todas as proteções de um catálogo novo do Talerium: os dados que "
                           "já lá estão impedem estas:\n\n") +
            bullets(obstacleLines(report.obstacles)) +
            (repeated ? QStringLiteral("\n\nO Talerium continua a funcionar e não dá números repetidos às fichas que "
                                       "gravar, mas a base de dados, sozinha, não impede estes casos.")
                      : QStringLiteral("\n\nO Talerium continua a funcionar, mas a base de dados, sozinha, não "
                                       "impede estes casos."));
        // A user who may insert but not edit only hears of the problem and is not offered the
        // repair.
        if (!rights.edit) {
            warn(parent, found + QStringLiteral(" Peça a um utilizador que possa editar dados que entre no Talerium "
                                                "para os corrigir!!"));
            return;
        }
        // The question defaults to No, so pressing Enter leaves the data untouched.
        if (!askYesNo(parent,
                      found +
                          QStringLiteral("\n\nDeseja corrigi-los agora? Cada ficha que repete o código e o número "
                                         "de outra gravada antes dela recebe o número seguinte livre do seu código; "
                                         "os códigos e ligações que apontam para o que já não existe ficam "
                                         "vazios. Nenhuma ficha é apagada."),
                      MessageRequest::Kind::Warning, QMessageBox::No))
            return;
        const catalogue::RepairReport repaired = catalogue::repair(connection, report.obstacles);
        // The upgrade runs a second time after the repair, so rules that the repaired data now
        // allows are added, and only what still stands in the way is listed.
        const catalogue::UpgradeReport after = upgrade.run();
        const QStringList changed = repairLines(repaired);
        QString done = changed.isEmpty() ? QStringLiteral("Não havia nada que o Talerium pudesse corrigir.")
                                         : QStringLiteral("Foi corrigido:\n\n") + bullets(changed);
        // The "all protections" sentence appears only when nothing stands in the way and
        // after.refused is also empty; otherwise the report ends with the fixes alone.
        if (!after.obstacles.empty())
            done += QStringLiteral("\n\nFalta ainda:\n\n") + bullets(obstacleLines(after.obstacles));
        else if (after.refused.isEmpty())
            done += QStringLiteral("\n\nO catálogo tem agora todas as proteções de um catálogo novo.");
        inform(parent, done);
    });
}

} // namespace tal
