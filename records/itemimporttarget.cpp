/*
 * Describes what a spreadsheet row fills for a given kind. It takes the table names from the
 * kind's data, then adds one field per editable screen field in screen order, then the notes memo,
 * then twelve history fields that mirror the history grid's captions. tableOfQuery maps a screen
 * lookup query to its table through kItemLookups. aliasesOf supplies alternative headings, and
 * historyField and currency build the fields that go to the history table.
 */
#include "records/itemimporttarget.h"

namespace tal {

using import::ImportField;
using Kind = ImportField::Kind;
using namespace Qt::StringLiterals;

namespace {

QString tableOfQuery(const QString &query)
{
    // A linear search by query name: "Qcor" gives "cor". An empty or unknown name gives an empty
    // table, which is what plain text fields get.
    for (const ItemLookup &l : kItemLookups)
        if (query == QLatin1String(l.name))
            return QString::fromLatin1(l.table);
    return {};
}

/// Headings other programs and other screens of ours give the item's fields. A column's own name
/// stands for its values only where they are written out (a list's column holds keys).
QStringList aliasesOf(const QString &column, const ItemKind &kind, bool lookup)
{
    if (column == kind.data.name)
        return {u"Descrição"_s, u"Descrição da "_s + kind.screen.noun, column};
    if (column == u"COD_PESSOAL"_s)
        return {u"Código Pessoal"_s};
    if (column == u"COD_UNIVERSAL"_s)
        return {u"Código Universal"_s, column};
    if (column == u"METAL"_s)
        return {u"Metal"_s};
    if (column == u"COD_COLECCAO"_s)
        return {u"Coleção"_s};
    if (column == u"VALOR_CUNHAGEM"_s)
        return {u"Valor de Cunhagem"_s};
    if (column == u"OBS"_s)
        return {u"Obs"_s, u"Notas"_s};
    return lookup ? QStringList() : QStringList{column};
}

ImportField historyField(const QString &caption, const QString &column, Kind kind, const char *list = nullptr,
                         QStringList aliases = {})
{
    ImportField f;
    f.caption = caption;
    // The " (histórico)" suffix keeps history labels apart from item fields with the same caption.
    f.label = caption + u" (histórico)"_s;
    f.aliases = std::move(aliases);
    f.column = column;
    f.kind = kind;
    f.inHistory = true;
    f.lookupTable = list ? QString::fromLatin1(list) : QString();
    return f;
}

ImportField currency(const QString &column, const QString &of, const QString &label, const QString &alias)
{
    ImportField f = historyField(u"Moeda"_s, column, Kind::Lookup, "moeda_utilizada", {alias});
    f.label = label;
    // Ties the currency to its amount column: MOEDA_COMPRA follows VALOR_COMPRA.
    f.follows = of;
    return f;
}

} // namespace

import::ImportTarget importTargetOf(const ItemKind &kind){import::ImportTarget t;
t.table = kind.data.table;
// "Moeda" becomes "moedas" and "Nota" becomes "notas".
t.noun = kind.screen.noun.toLower() + u's';
t.historyTable = kind.data.historyTable;
t.historyLink = kind.data.historyLink;
t.personalCode = u"COD_PESSOAL"_s;
t.personalNumber = u"NUM_COD_PESSOAL"_s;
t.numberingTrigger = kind.data.numberingTrigger;

// The item's fields as the screen lays them out; the read-only ones (its key, its personal
// number) are the catalogue's to give.
for (const auto &row : kind.screen.rows) {
    QString caption;
    for (const ItemField &e : row) {
        // The caption is updated before read-only fields are skipped. So the name editor, which
        // has no label, takes "Moeda" or "Nota" from the read-only key before it.
        if (!e.label.isEmpty())
            caption = e.label;
        // The key and the personal number are read-only and so are never imported.
        if (e.readOnly)
            continue;
        ImportField f;
        f.caption = caption;
        f.label = caption;
        f.aliases = aliasesOf(e.field, kind, !e.lookup.isEmpty());
        f.column = e.field;
        f.kind = e.lookup.isEmpty() ? Kind::Text : Kind::Lookup;
        f.lookupTable = tableOfQuery(e.lookup);
        t.fields.push_back(f);
    }
}
ImportField notes;
notes.caption = notes.label = u"Observações"_s;
notes.aliases = aliasesOf(u"OBS"_s, kind, false);
notes.column = u"OBS"_s;
notes.kind = Kind::Memo;
t.fields.push_back(notes);

// One acquisition, with the history grid's captions.
const auto &money = kind.data.currencies;
t.fields.push_back(historyField(u"Local Aquisição"_s, u"LOCAL_AQUISICAO"_s, Kind::Lookup, "local_aquisicao"));
t.fields.push_back(historyField(u"Data Aquisição"_s, u"DATA_AQUISICAO"_s, Kind::Date));
t.fields.push_back(historyField(u"Situação"_s, u"COD_SITUACAO"_s, Kind::Lookup, "situacao"));
// The location column name differs by kind, so a plain "Localização" heading is accepted as well.
t.fields.push_back(historyField(u"Localização "_s + kind.screen.noun, kind.data.location, Kind::Lookup, "localizacao",
                                {u"Localização"_s}));
t.fields.push_back(historyField(u"Valor Compra"_s, u"VALOR_COMPRA"_s, Kind::Amount));
t.fields.push_back(currency(money[0], u"VALOR_COMPRA"_s, u"Moeda da compra (histórico)"_s, u"Moeda Compra"_s));
t.fields.push_back(historyField(u"Valor Venda"_s, u"VALOR_VENDA"_s, Kind::Amount));
t.fields.push_back(currency(money[1], u"VALOR_VENDA"_s, u"Moeda da venda (histórico)"_s, u"Moeda Venda"_s));
t.fields.push_back(historyField(u"Valor Colecção"_s, u"VALOR_COMERCIAL"_s, Kind::Amount, nullptr,
                                {u"Valor Coleção"_s, u"Valor Comercial"_s}));
t.fields.push_back(currency(money[2], u"VALOR_COMERCIAL"_s, u"Moeda do valor de colecção (histórico)"_s,
                            u"Moeda Valor Colecção"_s));
t.fields.push_back(historyField(u"Qtd"_s, u"QTD"_s, Kind::WholeNumber, nullptr, {u"Quantidade"_s}));
t.fields.push_back(historyField(u"Estado"_s, u"COD_ESTADO"_s, Kind::Lookup, "estado"));
return t;
} // namespace tal

} // namespace tal
