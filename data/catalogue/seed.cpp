/*
 * Fills a catalogue's lookup tables with starting entries and makes a first user when there is
 * none. seedLists gathers the lists: countries and currencies from iso-codes' JSON tables, named
 * in Portuguese through the matching .mo catalogues that readMoFile decodes, plus fixed lists
 * written here. seed reads what each table already holds, inserts only the entries that are not
 * there yet (ignoring letter case) in batches through insertEntries, and reports how many it added
 * to each table.
 */
#include "data/catalogue/seed.h"

#include <QCollator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <algorithm>
#include <stdexcept>

namespace tal::catalogue {

namespace {

// The path is put before the message so it tells which file failed; the result is returned for the
// caller to throw.
std::runtime_error fileError(const QString &path, const char *what)
{
    return std::runtime_error(QString(path + QStringLiteral(": ") + QString::fromLatin1(what)).toStdString());
}

QByteArray readWhole(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw fileError(path, "cannot be read (is the iso-codes package installed?)");
    return file.readAll();
}

/// The array under `key` of one of iso-codes' JSON tables.
QJsonArray isoTable(const QString &path, const QString &key)
{
    // A parse error, a document that is not an object, or an empty or absent array under key each
    // throw. value(key).toArray() gives an empty array when the key is missing, so that case falls
    // under "holds no entries".
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(readWhole(path), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        throw fileError(path, "is not an iso-codes JSON table");
    const QJsonArray rows = doc.object().value(key).toArray();
    if (rows.isEmpty())
        throw fileError(path, "holds no entries");
    return rows;
}

/// Sorted as a Portuguese reader expects ("Áustria" beside "Austrália"), repeats dropped
/// regardless of case.
QStringList sortedUnique(QStringList names)
{
    // The collator ignores case. stable_sort keeps names that compare equal in their input order,
    // so the first of two names that differ only in case is the one kept below.
    QCollator collator(QLocale(QLocale::Portuguese, QLocale::Portugal));
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(names.begin(), names.end(),
                     [&](const QString &a, const QString &b) { return collator.compare(a, b) < 0; });
    QSet<QString> seen;
    QStringList out;
    // Names are trimmed and blanks are dropped after sorting. The case-folded form is the key for
    // repeats, so of "Euro (EUR)" and "euro (EUR)" only the first survives.
    for (QString &name : names) {
        name = name.trimmed();
        if (!name.isEmpty() && !seen.contains(name.toCaseFolded())) {
            seen.insert(name.toCaseFolded());
            out.append(name);
        }
    }
    return out;
}

// Codes of ISO 4217 that are no money a coin or note is struck in: funds, precious metals, bond
// market units, drawing rights, testing and "no currency".
const QSet<QString> &nonCurrencies()
{
    // Rows whose alpha_3 code is in this set are left out of currencyNames before any naming is
    // done.
    static const QSet<QString> codes = {
        QStringLiteral("BOV"), QStringLiteral("CHE"), QStringLiteral("CHW"), QStringLiteral("CLF"),
        QStringLiteral("COU"), QStringLiteral("MXV"), QStringLiteral("USN"), QStringLiteral("UYI"),
        QStringLiteral("UYW"), QStringLiteral("XAG"), QStringLiteral("XAU"), QStringLiteral("XBA"),
        QStringLiteral("XBB"), QStringLiteral("XBC"), QStringLiteral("XBD"), QStringLiteral("XDR"),
        QStringLiteral("XPD"), QStringLiteral("XPT"), QStringLiteral("XSU"), QStringLiteral("XTS"),
        QStringLiteral("XUA"), QStringLiteral("XXX"),
    };
    return codes;
}

// Currencies gone from ISO 4217's current list that a Portuguese-speaking collector still meets.
QStringList formerCurrencies()
{
    // These are added after the ISO names and sorted with them. They use the same "name (code)"
    // form, so they sit among the current currencies.
    return {
        QStringLiteral("Escudo português (PTE)"),  QStringLiteral("Real português (réis)"),
        QStringLiteral("Escudo angolano (AOE)"),   QStringLiteral("Escudo moçambicano (MZE)"),
        QStringLiteral("Escudo da Guiné (GWE)"),   QStringLiteral("Escudo de Timor (TPE)"),
        QStringLiteral("Cruzeiro (BRB)"),          QStringLiteral("Cruzado (BRC)"),
        QStringLiteral("Peseta espanhola (ESP)"),  QStringLiteral("Franco francês (FRF)"),
        QStringLiteral("Marco alemão (DEM)"),      QStringLiteral("Lira italiana (ITL)"),
        QStringLiteral("Florim neerlandês (NLG)"), QStringLiteral("Franco belga (BEF)"),
        QStringLiteral("Xelim austríaco (ATS)"),   QStringLiteral("Dracma grega (GRD)"),
        QStringLiteral("Libra irlandesa (IEP)"),   QStringLiteral("Marco finlandês (FIM)"),
    };
}

// Parts of a unit that coins are struck in: face values are often given in them.
QStringList subunits()
{
    // Used only for the list of currencies of minting, after the full currency list.
    return {
        QStringLiteral("Cêntimo de euro"),   QStringLiteral("Centavo de escudo"), QStringLiteral("Centavo de real"),
        QStringLiteral("Cêntimo de peseta"), QStringLiteral("Cent de dólar"),     QStringLiteral("Penny de libra"),
    };
}

const QString kFirstUser = QStringLiteral("Administrador");
const QString kFirstUserRole = QStringLiteral("Administrador do catálogo");

/// Inserts the entries into a lookup table with key 0, so the database gives each its key, many rows
/// to a statement: the catalogue writes with forced writes, and one commit a row would leave the
/// long ISO lists waiting on the disk for seconds. The values stay bound parameters; the statement
/// text depends only on the table and the batch size, so each is prepared once.
void insertEntries(db::Connection &connection, const QString &table, const QStringList &entries)
{
    // Fifty rows go into a statement: 120 entries make three statements of 50, 50 and 20. Only the
    // last batch has a different size, so a table needs at most two statement texts.
    constexpr qsizetype kBatch = 50;
    // An empty list runs no statement at all.
    for (qsizetype from = 0; from < entries.size(); from += kBatch) {
        const QStringList batch = entries.mid(from, kBatch);
        QStringList params, inserts;
        for (qsizetype i = 0; i < batch.size(); ++i) {
            // as wide as the widest lookup text; a longer value still fails on its column's own width
            params.append(QStringLiteral("p%1 varchar(150) = ?").arg(i));
            // The table name is placed into the text as given, while each value is read only from
            // its block parameter p0, p1, and so on.
            inserts.append(QStringLiteral("  insert into %1 (id, descricao) values (0, :p%2);").arg(table).arg(i));
        }
        // One execute block runs every insert of the batch, with the batch's entries bound to the
        // parameters in order.
        connection.execute(QStringLiteral("execute block (") + params.join(QStringLiteral(", ")) +
                               QStringLiteral(")\nas\nbegin\n") + inserts.join(QLatin1Char('\n')) +
                               QStringLiteral("\nend"),
                           QVariantList(batch.cbegin(), batch.cend()));
    }
}

} // namespace

// Reads a GNU gettext .mo catalogue into a map from original to translated text. A missing file
// gives an empty map, so names fall back to the untranslated ones. A file that exists but is
// malformed throws.
QHash<QString, QString> readMoFile(const QString &path)
{
    QHash<QString, QString> messages;
    if (!QFile::exists(path))
        return messages;
    const QByteArray data = readWhole(path);
    const auto size = quint64(data.size());
    const auto *bytes = reinterpret_cast<const unsigned char *>(data.constData());
    // A .mo header holds seven 32-bit words: magic, revision, string count, the two table offsets,
    // and the hash table's size and offset. A file shorter than that is rejected.
    if (size < 28)
        throw fileError(path, "is not a .mo file");

    bool bigEndian = false;
    // Reads a 32-bit word at an offset, checking that it lies inside the file first, in the byte
    // order chosen by the magic test below.
    auto word = [&](quint64 at) -> quint32 {
        if (at + 4 > size)
            throw fileError(path, "is truncated");
        const unsigned char *p = bytes + at;
        return bigEndian ? quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | p[3]
                         : quint32(p[3]) << 24 | quint32(p[2]) << 16 | quint32(p[1]) << 8 | p[0];
    };
    constexpr quint32 kMagic = 0x950412de;
    // The magic is read little-endian first and then big-endian; if neither order matches, the
    // file is rejected. All later words use the order that matched.
    if (word(0) != kMagic) {
        bigEndian = true;
        if (word(0) != kMagic)
            throw fileError(path, "is not a .mo file");
    }
    if (word(4) >> 16 > 1) // major revisions 0 and 1 share this layout
        throw fileError(path, "has an unknown .mo revision");
    // The count and the offsets of the original and translated string tables come from the fixed
    // header positions 8, 12 and 16.
    const quint32 count = word(8);
    const quint64 originals = word(12);
    const quint64 translations = word(16);

    // Each table entry is 8 bytes, length then offset, so entry 3 sits at table + 24 and its
    // offset at table + 28. The string it points to must lie inside the file.
    auto string = [&](quint64 table, quint32 index) -> QByteArray {
        const quint64 length = word(table + 8ull * index);
        const quint64 offset = word(table + 8ull * index + 4);
        if (offset + length > size)
            throw fileError(path, "is truncated");
        return QByteArray(data.constData() + offset, qsizetype(length));
    };
    // Both tables share indexes: entry i of the translations translates entry i of the originals.
    for (quint32 i = 0; i < count; ++i) {
        const QByteArray original = string(originals, i);
        // the header (empty original), entries with a context (EOT) and plural entries (NUL) are not names
        if (original.isEmpty() || original.contains('\x04') || original.contains('\0'))
            continue;
        const QByteArray translated = string(translations, i);
        // Entries with an empty translation are left out, so the lookup falls back to the
        // untranslated name.
        if (!translated.isEmpty())
            messages.insert(QString::fromUtf8(original), QString::fromUtf8(translated));
    }
    return messages;
}

QStringList countryNames(const IsoSources &sources)
{
    const QHash<QString, QString> portuguese = readMoFile(sources.countriesMo);
    QStringList names;
    const QJsonArray rows = isoTable(sources.countriesJson, QStringLiteral("3166-1"));
    for (const QJsonValue &value : rows) {
        const QJsonObject row = value.toObject();
        const QString name = row.value(QStringLiteral("name")).toString();
        // The short name a collector says ("Bolívia", "Coreia do Sul") where it is translated.
        const QString common = row.value(QStringLiteral("common_name")).toString();
        // The order of choice is: translated common name, translated official name, untranslated
        // common name, then official name. An empty common name finds nothing, since readMoFile
        // never stores an empty original.
        QString chosen = portuguese.value(common);
        if (chosen.isEmpty())
            chosen = portuguese.value(name);
        if (chosen.isEmpty())
            chosen = common.isEmpty() ? name : common;
        names.append(chosen);
    }
    return sortedUnique(names);
}

QStringList currencyNames(const IsoSources &sources)
{
    const QHash<QString, QString> portuguese = readMoFile(sources.currenciesMo);
    QStringList names;
    const QJsonArray rows = isoTable(sources.currenciesJson, QStringLiteral("4217"));
    for (const QJsonValue &value : rows) {
        const QJsonObject row = value.toObject();
        // Non-currency codes are skipped before their names are read.
        const QString code = row.value(QStringLiteral("alpha_3")).toString();
        if (nonCurrencies().contains(code))
            continue;
        const QString name = row.value(QStringLiteral("name")).toString();
        const QString translated = portuguese.value(name);
        // Each currency shows its Portuguese name, or the untranslated one, followed by its code
        // in parentheses, such as "Euro (EUR)".
        names.append((translated.isEmpty() ? name : translated) + QStringLiteral(" (") + code + QLatin1Char(')'));
    }
    names += formerCurrencies();
    return sortedUnique(names);
}

std::vector<SeedList> seedLists(const IsoSources &sources)
{
    // Read once and shared by both currency lists; the list of currencies of minting adds the
    // subunits after it.
    const QStringList currencies = currencyNames(sources);
    return {
        {QStringLiteral("pais"), countryNames(sources)},
        {QStringLiteral("moeda_utilizada"), currencies},
        {QStringLiteral("moeda_cunhagem"), currencies + subunits()},
        {QStringLiteral("material"),
         {QStringLiteral("Ouro"),
          QStringLiteral("Prata"),
          QStringLiteral("Platina"),
          QStringLiteral("Paládio"),
          QStringLiteral("Cobre"),
          QStringLiteral("Bronze"),
          QStringLiteral("Bronze-alumínio"),
          QStringLiteral("Latão"),
          QStringLiteral("Cuproníquel"),
          QStringLiteral("Níquel"),
          QStringLiteral("Alpaca"),
          QStringLiteral("Alumínio"),
          QStringLiteral("Zinco"),
          QStringLiteral("Ferro"),
          QStringLiteral("Aço"),
          QStringLiteral("Aço inoxidável"),
          QStringLiteral("Aço revestido de cobre"),
          QStringLiteral("Estanho"),
          QStringLiteral("Bimetálica"),
          QStringLiteral("Papel"),
          QStringLiteral("Polímero")}},
        {QStringLiteral("estado"),
         {QStringLiteral("Flor de Cunho (FDC)"), QStringLiteral("Flor de Estampa (FE)"),
          QStringLiteral("Prova (PROOF)"), QStringLiteral("Belíssima (BELA)"), QStringLiteral("Soberba (SOB)"),
          QStringLiteral("Muito Bem Conservada (MBC)"), QStringLiteral("Bem Conservada (BC)"),
          QStringLiteral("Regular (REG)"), QStringLiteral("Mal Conservada (MC)")}},
        {QStringLiteral("epoca"),
         {QStringLiteral("Antiguidade"), QStringLiteral("Império Romano"), QStringLiteral("Idade Média"),
          QStringLiteral("Idade Moderna"), QStringLiteral("Século XIX"), QStringLiteral("Século XX"),
          QStringLiteral("Século XXI"), QStringLiteral("Monarquia (até 1910)"),
          QStringLiteral("I República (1910-1926)"), QStringLiteral("Ditadura Militar (1926-1933)"),
          QStringLiteral("Estado Novo (1933-1974)"), QStringLiteral("III República (desde 1974)"),
          QStringLiteral("Euro (desde 2002)")}},
        {QStringLiteral("formato"),
         {QStringLiteral("Redonda"), QStringLiteral("Quadrada"), QStringLiteral("Rectangular"),
          QStringLiteral("Triangular"), QStringLiteral("Hexagonal"), QStringLiteral("Octogonal"),
          QStringLiteral("Decagonal"), QStringLiteral("Dodecagonal"), QStringLiteral("Poligonal"),
          QStringLiteral("Ondulada"), QStringLiteral("Com furo central"), QStringLiteral("Irregular")}},
        {QStringLiteral("situacao"),
         {QStringLiteral("Na colecção"), QStringLiteral("Repetida (para troca)"), QStringLiteral("Para venda"),
          QStringLiteral("Vendida"), QStringLiteral("Trocada"), QStringLiteral("Oferecida"),
          QStringLiteral("Emprestada"), QStringLiteral("Encomendada")}},
        {QStringLiteral("cor"),
         {QStringLiteral("Dourada"), QStringLiteral("Prateada"), QStringLiteral("Acobreada"), QStringLiteral("Bicolor"),
          QStringLiteral("Multicolor"), QStringLiteral("Branca"), QStringLiteral("Preta"), QStringLiteral("Cinzenta"),
          QStringLiteral("Castanha"), QStringLiteral("Vermelha"), QStringLiteral("Laranja"), QStringLiteral("Amarela"),
          QStringLiteral("Verde"), QStringLiteral("Azul"), QStringLiteral("Roxa"), QStringLiteral("Rosa")}},
        {QStringLiteral("complemento"),
         {QStringLiteral("Sem complemento"), QStringLiteral("Em cápsula"), QStringLiteral("Em carteira oficial"),
          QStringLiteral("Em blister"), QStringLiteral("Em estojo"), QStringLiteral("Com certificado de autenticidade"),
          QStringLiteral("Em estojo com certificado"), QStringLiteral("Em rolo")}},
        {QStringLiteral("coleccao"),
         {QStringLiteral("Moedas de Portugal"), QStringLiteral("Notas de Portugal"),
          QStringLiteral("Antigas colónias portuguesas"), QStringLiteral("Euros"),
          QStringLiteral("Euros comemorativos"), QStringLiteral("Moedas comemorativas"),
          QStringLiteral("Moedas do mundo"), QStringLiteral("Notas do mundo")}},
        {QStringLiteral("local_aquisicao"),
         {QStringLiteral("Troco (circulação)"), QStringLiteral("Banco"),
          QStringLiteral("Imprensa Nacional-Casa da Moeda"), QStringLiteral("Loja de numismática"),
          QStringLiteral("Feira de numismática"), QStringLiteral("Leilão"), QStringLiteral("Internet"),
          QStringLiteral("Troca com coleccionador"), QStringLiteral("Oferta"), QStringLiteral("Herança"),
          QStringLiteral("Viagem")}},
        {QStringLiteral("localizacao"),
         {QStringLiteral("Álbum de moedas 1"), QStringLiteral("Álbum de moedas 2"), QStringLiteral("Álbum de notas 1"),
          QStringLiteral("Classificador"), QStringLiteral("Tabuleiro 1"), QStringLiteral("Caixa de cápsulas"),
          QStringLiteral("Caixa de arquivo"), QStringLiteral("Cofre")}},
        {QStringLiteral("valor_cunhagem"),
         {QStringLiteral("1/4"),   QStringLiteral("1/2"),   QStringLiteral("1"),     QStringLiteral("2"),
          QStringLiteral("2,5"),   QStringLiteral("5"),     QStringLiteral("10"),    QStringLiteral("20"),
          QStringLiteral("25"),    QStringLiteral("50"),    QStringLiteral("100"),   QStringLiteral("200"),
          QStringLiteral("250"),   QStringLiteral("500"),   QStringLiteral("1000"),  QStringLiteral("2000"),
          QStringLiteral("2500"),  QStringLiteral("5000"),  QStringLiteral("10000"), QStringLiteral("20000"),
          QStringLiteral("50000"), QStringLiteral("100000")}},
        // A personal code is the collector's own prefix; each item gets a running number within it.
        {QStringLiteral("codigo_pessoal"),
         {QStringLiteral("MP"), QStringLiteral("MM"), QStringLiteral("ME"), QStringLiteral("MC"), QStringLiteral("NP"),
          QStringLiteral("NM")}},
    };
}

// Runs each list in turn on the given connection, with no transaction of its own.
SeedReport seed(db::Connection &connection, const IsoSources &sources)
{
    SeedReport report;
    for (const SeedList &list : seedLists(sources)) {
        QSet<QString> present;
        // Existing entries are trimmed and case-folded, so a stored " ouro" keeps "Ouro" from
        // being added again.
        connection.forEach(QStringLiteral("select descricao from ") + list.table, {},
                           [&](const db::Columns &, db::Row &&row) {
                               present.insert(row.value(0).toString().trimmed().toCaseFolded());
                               return true;
                           });
        QStringList missing;
        for (const QString &entry : list.entries)
            if (!present.contains(entry.toCaseFolded())) {
                // Adding each new entry to present also drops repeats within the list itself.
                present.insert(entry.toCaseFolded());
                missing.append(entry);
            }
        // This runs even for an empty list. insertEntries then issues no statement, and the report
        // still names the table with 0.
        insertEntries(connection, list.table, missing);
        const int added = int(missing.size());
        report.emplace_back(list.table, added);
    }

    int users = 0;
    // The first user is made only in a catalogue with no users. It gets all three data rights, a
    // null password and a key given as 0, as for the lookup entries.
    if (connection.scalar(QStringLiteral("select count(*) from utilizador")).toInt() == 0) {
        connection.execute(QStringLiteral("insert into utilizador (cod_utilizador, nome, password_utilizador, "
                                          "inserir_dados, editar_dados, eliminar_dados, funcao) "
                                          "values (0, ?, null, 1, 1, 1, ?)"),
                           {kFirstUser, kFirstUserRole});
        users = 1;
    }
    // The report always ends with the user row: 1 when the first user was made, otherwise 0.
    report.emplace_back(QStringLiteral("utilizador"), users);
    return report;
}

} // namespace tal::catalogue
