/*
 * Describes each lookup list of the catalogue and the item and history columns that point at its
 * entries, and counts how many coins and banknotes use a given entry. The table of lists is built
 * on the first call; onItems and onHistories expand column names into their uses in the coin and
 * banknote tables or in their histories. lookupList finds a list by its table name. lookupUsage
 * runs countItems once per kind, inside the caller's transaction.
 */
#include "data/catalogue/lookuplists.h"

#include <QStringList>

namespace tal::catalogue {

using namespace Qt::StringLiterals;

namespace {

/// The same column in the coin and in the banknote table.
std::vector<LookupUse> onItems(const QString &column, bool asText = false)
{
    // Each use is {table, column, asText, banknote, historyLink}. Item tables hold the entry in
    // the item's own row, so historyLink stays empty and countItems selects id.
    return {{u"moeda"_s, column, asText, false, {}}, {u"nota"_s, column, asText, true, {}}};
}

/// Columns of the two histories, named for coins and for banknotes.
std::vector<LookupUse> onHistories(const QStringList &coinColumns, const QStringList &banknoteColumns,
                                   bool asText = false)
{
    std::vector<LookupUse> uses;
    for (const QString &c : coinColumns)
        uses.push_back({u"historico_moeda"_s, c, asText, false, u"COD_MOEDA"_s});
    for (const QString &c : banknoteColumns)
        uses.push_back({u"historico_nota"_s, c, asText, true, u"COD_NOTA"_s});
    return uses;
}

/// The items of one kind that use the entry: their keys, from their own columns and their
/// histories', each item once.
int countItems(db::Transaction &t, const LookupList &list, bool banknotes, int id)
{
    // Builds one select per use of the requested kind and joins them with union all.
    // count(distinct item) then counts an item once, even when it is found through several columns
    // or in both its own row and its history. For example, MOEDA_UTILIZADA for coins gives three
    // history selects, each bound to the same id.
    QStringList selects;
    QVariantList params;
    for (const LookupUse &use : list.uses) {
        if (use.banknote != banknotes)
            continue;
        const QString key = use.historyLink.isEmpty() ? u"id"_s : use.historyLink;
        selects << u"select "_s + key + u" as item from "_s + use.table + u" where "_s + use.column + u" = ?"_s;
        // Text-keyed columns get the id as decimal text (5 becomes "5"), so the comparison is made
        // between strings.
        params << (use.asText ? QVariant(QString::number(id)) : QVariant(id));
    }
    // A list with no use of this kind counts zero without running a query.
    if (selects.isEmpty())
        return 0;
    // A count over the union always returns exactly one row, so front() has a row to read.
    return t.query(u"select count(distinct item) from (\n"_s + selects.join(u"\nunion all "_s) + u")"_s, params)
        .rows.front()
        .value(0)
        .toInt();
}

QString counted(int n, const QString &one, const QString &many)
{
    return QString::number(n) + u' ' + (n == 1 ? one : many);
}

} // namespace

const std::vector<LookupList> &lookupLists()
{
    // Built on the first call and kept for the life of the program. lookupList returns pointers
    // into this vector.
    static const std::vector<LookupList> lists{
        {u"EPOCA"_s, u"Época"_s, onItems(u"COD_EPOCA"_s)},
        {u"FORMATO"_s, u"Formato"_s, onItems(u"COD_FORMATO"_s)},
        {u"MATERIAL"_s, u"Material"_s, onItems(u"METAL"_s, true)},
        {u"ESTADO"_s, u"Estado"_s, onHistories({u"COD_ESTADO"_s}, {u"COD_ESTADO"_s})},
        {u"PAIS"_s, u"País"_s, onItems(u"COD_PAIS"_s)},
        {u"COMPLEMENTO"_s, u"Complemento"_s, onItems(u"COD_COMPLEMENTO"_s)},
        {u"COLECCAO"_s, u"Colecção"_s, onItems(u"COD_COLECCAO"_s)},
        {u"SITUACAO"_s, u"Situação"_s, onHistories({u"COD_SITUACAO"_s}, {u"COD_SITUACAO"_s})},
        {u"LOCAL_AQUISICAO"_s, u"Local de Aquisição"_s, onHistories({u"LOCAL_AQUISICAO"_s}, {u"LOCAL_AQUISICAO"_s})},
        {u"MOEDA_UTILIZADA"_s, u"Moeda Utilizada"_s,
         onHistories({u"MOEDA_COMPRA"_s, u"MOEDA_VENDA"_s, u"MOEDA_VALOR_COMERCIAL"_s},
                     {u"NOTA_COMPRA"_s, u"NOTA_VENDA"_s, u"NOTA_VALOR_COMERCIAL"_s})},
        {u"LOCALIZACAO"_s, u"Localização"_s, onHistories({u"LOCALIZACAO_MOEDA"_s}, {u"LOCALIZACAO_NOTA"_s}, true)},
        {u"CODIGO_PESSOAL"_s, u"Código Pessoal"_s, onItems(u"COD_PESSOAL"_s, true)},
        {u"COR"_s, u"Cor"_s, onItems(u"COR"_s, true)},
        {u"VALOR_CUNHAGEM"_s, u"Valor de Cunhagem"_s, onItems(u"VALOR_CUNHAGEM"_s, true)},
        {u"MOEDA_CUNHAGEM"_s, u"Moeda de Cunhagem"_s, onItems(u"NOME_VALORES_CUNHAGEM"_s, true)},
    };
    return lists;
}

const LookupList *lookupList(const QString &table)
{
    for (const LookupList &list : lookupLists())
        if (list.table.compare(table, Qt::CaseInsensitive) == 0)
            return &list;
    return nullptr;
}

QString LookupUsage::text() const
{
    // Zero counts are left out. 2 coins and 0 banknotes give "2 moedas", 1 of each gives "1 moeda
    // e 1 nota", and both zero give an empty string.
    QStringList parts;
    if (coins > 0)
        parts << counted(coins, u"moeda"_s, u"moedas"_s);
    if (banknotes > 0)
        parts << counted(banknotes, u"nota"_s, u"notas"_s);
    return parts.join(u" e "_s);
}

LookupUsage lookupUsage(db::Transaction &t, const LookupList &list, int id)
{
    return {countItems(t, list, false, id), countItems(t, list, true, id)};
}

} // namespace tal::catalogue
