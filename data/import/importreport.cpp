/*
 * Builds the Portuguese texts the import dialog shows from a check's or a write's counts. refusal
 * tests its cases in a fixed order and returns the first that holds, so a file with no mapped
 * column is refused for that even when it also has problem rows. summary only says what will be
 * done and leaves the obstacles to refusal.
 */
#include "data/import/importreport.h"

namespace tal::import {

// Sums over every list, so a description lacking from two lists counts twice.
qint64 CheckReport::missingCount() const
{
    qint64 n = 0;
    for (const MissingDescriptions &m : missing)
        n += qint64(m.texts.size());
    return n;
}

QString CheckReport::refusal(bool addMissing, const QString &noun) const
{
    if (mappedColumns == 0)
        return QStringLiteral("Nenhuma coluna do ficheiro corresponde a um campo da ficha: escolha, para cada coluna, "
                              "o campo que ela preenche!!");
    if (rows == 0)
        return QStringLiteral("O ficheiro não tem linhas com dados para importar!!");
    // With 3 problem rows holding 5 problems and noun "moedas": "3 linhas do ficheiro têm
    // problemas (5 no total). … nenhuma das moedas foi importada!!".
    if (rowsWithProblems > 0)
        return (rowsWithProblems == 1 ? QStringLiteral("Uma linha do ficheiro tem problemas")
                                      : QStringLiteral("%1 linhas do ficheiro têm problemas").arg(rowsWithProblems)) +
               QStringLiteral(" (%1 no total). Corrija-as na folha de cálculo e importe de novo: nenhuma das %2 foi "
                              "importada!!")
                   .arg(problemCount)
                   .arg(noun);
    // Missing descriptions block the write only when adding them was not agreed; with addMissing
    // they appear in summary instead.
    if (const qint64 missingTexts = missingCount(); !addMissing && missingTexts > 0)
        return (missingTexts == 1 ? QStringLiteral("Há uma descrição que não existe")
                                  : QStringLiteral("Há %1 descrições que não existem").arg(missingTexts)) +
               QStringLiteral(" nas listas do catálogo. Aceite acrescentá-las às listas ou corrija o ficheiro: "
                              "nenhuma das %1 foi importada!!")
                   .arg(noun);
    return {};
}

QString CheckReport::summary(bool addMissing, const QString &noun) const
{
    QString text =
        QStringLiteral("%1 %2 para importar, %3 com uma linha de histórico.").arg(rows).arg(noun).arg(historyRows);
    if (const qint64 missingTexts = missingCount(); addMissing && missingTexts > 0)
        text += missingTexts == 1 ? QStringLiteral(" Uma descrição será acrescentada às listas.")
                                  : QStringLiteral(" %1 descrições serão acrescentadas às listas.").arg(missingTexts);
    return text;
}

QString WriteReport::summary(const QString &noun) const
{
    QString text =
        QStringLiteral("Foram importadas %1 %2, %3 com uma linha de histórico.").arg(items).arg(noun).arg(historyRows);
    qint64 descriptions = 0;
    QStringList lists;
    // A list is named even when its count is 0; the sentence is dropped only when the total is 0.
    // For example, {("País", 2)} gives " Descrições acrescentadas às listas: País: 2."
    for (const auto &[list, n] : added) {
        descriptions += n;
        lists << QStringLiteral("%1: %2").arg(list).arg(n);
    }
    if (descriptions > 0)
        text += QStringLiteral(" Descrições acrescentadas às listas: ") + lists.join(QStringLiteral("; ")) +
                QLatin1Char('.');
    return text;
}

} // namespace tal::import
