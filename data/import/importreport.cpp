#include "data/import/importreport.h"

namespace tal::import {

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
    if (rowsWithProblems > 0)
        return (rowsWithProblems == 1 ? QStringLiteral("Uma linha do ficheiro tem problemas")
                                      : QStringLiteral("%1 linhas do ficheiro têm problemas").arg(rowsWithProblems)) +
               QStringLiteral(" (%1 no total). Corrija-as na folha de cálculo e importe de novo: nenhuma das %2 foi "
                              "importada!!")
                   .arg(problemCount)
                   .arg(noun);
    if (!addMissing && missingCount() > 0)
        return QStringLiteral("Há %1 descrições que não existem nas listas do catálogo. Aceite acrescentá-las às "
                              "listas ou corrija o ficheiro: nenhuma das %2 foi importada!!")
            .arg(missingCount())
            .arg(noun);
    return {};
}

} // namespace tal::import
