// Importing a spreadsheet's coins against plain inserts of the same rows, side by side in one run.
// Each size gets a CSV file (every field of the coin form and one acquisition per row, all lookup
// values already in the lists) and a catalogue of lookup lists; every run starts from a fresh copy
// of that catalogue in a fresh child process, so that its time and its peak memory are its own.
// "Plain inserts" write the same rows through the same client layer, their values already typed:
// one transaction, one prepared insert for the coin (returning its key) and one for its history row.
//
//   bench_import [--sizes 10000,100000] [--dir FOLDER] [--rounds 2]

#include "benchsupport.h"
#include "coincatalogue.h"

#include "data/catalogue/catalogue.h"
#include "data/db/fbclient.h"
#include "data/import/importer.h"
#include "records/itemimporttarget.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <iostream>

#include <sys/resource.h>

using namespace tal;
using namespace tal::bench;

namespace {

// Twenty-seven column names; csvLine emits its fields in exactly this order, so a field added to
// one must be added to the other at the same position.
const QString kHeader =
    QStringLiteral("Moeda;Ano;Cor;Formato;Época;Cod. Pessoal;Cod. Universal;Peso;Espessura;Dimensão;Material;País;"
                   "Colecção;Complemento;Valor Cunhagem;Moeda de Cunhagem;Observações;Local Aquisição;"
                   "Data Aquisição;Situação;Localização Moeda;Valor Compra;Moeda;Valor Colecção;Moeda;Qtd;Estado");

// Seventeen placeholders, filled in this order by BenchRow::item(); the ID the row gets back
// through "returning ID" is what plainPhase passes on as the history row's COD_MOEDA.
const QString kItemInsert = QStringLiteral(
    "insert into moeda (ID, DESCRICAO_MOEDA, ANO, COR, COD_FORMATO, COD_EPOCA, COD_PESSOAL, COD_UNIVERSAL, PESO, "
    "ESPESSURA, DIMENSAO, METAL, COD_PAIS, COD_COLECCAO, COD_COMPLEMENTO, VALOR_CUNHAGEM, NOME_VALORES_CUNHAGEM, OBS) "
    "values (0, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) returning ID");
// Eleven placeholders, filled in this order by BenchRow::history(), whose first value is the
// coin's key from kItemInsert.
const QString kHistoryInsert = QStringLiteral(
    "insert into historico_moeda (ID, COD_MOEDA, LOCAL_AQUISICAO, DATA_AQUISICAO, COD_SITUACAO, LOCALIZACAO_MOEDA, "
    "VALOR_COMPRA, MOEDA_COMPRA, VALOR_COMERCIAL, MOEDA_VALOR_COMERCIAL, QTD, COD_ESTADO) "
    "values (0, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");

/// Row `j` of the benchmark: the same values as the file's texts and as typed values.
struct BenchRow {
    // Row index from 0; every value below is computed from it alone, so the CSV text and the typed
    // values of one row always describe the same coin.
    int j;
    // Lookup code in 1..kCodes, cycling: j = 0 gives 1 and j = kCodes gives 1 again; entry() is
    // the same code's text as the CSV carries it.
    int c() const { return j % kCodes + 1; }
    QString entry() const { return QStringLiteral("Entrada %1").arg(c()); }
    QString description() const { return QStringLiteral("Moeda %1 de 100 escudos comemorativa").arg(j); }
    // Years cycle through 1900..2019; for example, j = 125 gives 1905.
    QString year() const { return QString::number(1900 + j % 120); }
    QString universal() const { return QStringLiteral("KM# %1").arg(100 + j % 9000); }
    // Decimal comma as in the spreadsheet; for example, j = 21 gives 3 + 1 = "4,5 g".
    QString weight() const { return QStringLiteral("%1,5 g").arg(3 + j % 20); }
    QString thickness() const { return QStringLiteral("1,%1 mm").arg(j % 9); }
    QString size() const { return QStringLiteral("%1 mm").arg(15 + j % 25); }
    // Only every tenth row has notes; item() passes the others as null, so count(obs) in contents
    // counts n / 10 rows, rounded up.
    QString notes() const { return j % 10 == 0 ? QStringLiteral("Observações sobre a moeda %1").arg(j) : QString(); }
    // 2000-01-01 plus 0..3649 days; contents sums the days from that same date, so a date shifted
    // on either path changes the figures.
    QDate bought() const { return QDate(2000, 1, 1).addDays(j % 3650); }
    double price() const { return 1.5 + j % 100; }
    double worth() const { return 2.25 + j % 100; }
    int quantity() const { return 1 + j % 3; }

    // One CSV line: fields joined by ';', ended by CRLF, money with a decimal comma, the date in
    // ISO form.
    QString csvLine() const
    {
        const QString e = entry();
        // Two decimals, then a comma for the point: worth() for j = 7 is 9.25, giving "9,25".
        const auto money = [](double v) {
            return QString::number(v, 'f', 2).replace(QLatin1Char('.'), QLatin1Char(','));
        };
        // The lookup entry text e stands in every lookup column; the import has to turn each back
        // into code c() for contents to match the plain inserts.
        return QStringList{description(),
                           year(),
                           e,
                           e,
                           e,
                           e,
                           universal(),
                           weight(),
                           thickness(),
                           size(),
                           e,
                           e,
                           e,
                           e,
                           e,
                           e,
                           notes(),
                           e,
                           bought().toString(Qt::ISODate),
                           e,
                           e,
                           money(price()),
                           e,
                           money(worth()),
                           e,
                           QString::number(quantity()),
                           e}
                   .join(QLatin1Char(';')) +
               QStringLiteral("\r\n");
    }
    // Typed values for kItemInsert; COR, COD_PESSOAL, METAL, VALOR_CUNHAGEM and
    // NOME_VALORES_CUNHAGEM get the code as text, the COD_ columns as an integer, and contents
    // casts the text ones back.
    QVariantList item() const
    {
        const QString code = QString::number(c());
        const QVariant obs = notes().isEmpty() ? QVariant() : QVariant(notes());
        return {description(), year(), code, c(), c(), code, universal(), weight(), thickness(),
                size(),        code,   c(),  c(), c(), code, code,        obs};
    }
    // Typed values for kHistoryInsert, in its placeholder order; LOCALIZACAO_MOEDA gets the code
    // as text, as contents casts it back to an integer.
    QVariantList history(const QVariant &item) const
    {
        return {item, c(), bought(), c(), QString::number(c()), price(), c(), worth(), c(), quantity(), c()};
    }
};

// Writes n rows after the header; an existing file of that name is truncated.
void writeCsv(const QString &path, int n)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write the CSV file");
    // UTF-8 byte order mark ahead of the header.
    f.write("\xEF\xBB\xBF");
    f.write((kHeader + QStringLiteral("\r\n")).toUtf8());
    QByteArray block;
    for (int j = 0; j < n; ++j) {
        block += BenchRow{j}.csvLine().toUtf8();
        // Rows go out in blocks of a little over 1 MiB (1 << 20 bytes), so the whole file is never
        // held in memory.
        if (block.size() > (1 << 20)) {
            f.write(block);
            block.clear();
        }
    }
    // Writes what is left; for n = 0 the block is empty and the file holds only the mark and the
    // header.
    f.write(block);
}

// --- the phases, each in a process of its own -------------------------------------------------

/// Processor time of this process so far, every thread (the embedded engine's too), in ms: on a
/// busy machine it tells the work apart from the waiting.
double cpuMs()
{
    rusage usage{};
    // RUSAGE_SELF sums user and system time over every thread of the process.
    getrusage(RUSAGE_SELF, &usage);
    // For example, 2 s and 500000 µs give 2500 ms.
    const auto ms = [](const timeval &t) { return double(t.tv_sec) * 1000.0 + double(t.tv_usec) / 1000.0; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// Runs in its own child process, so the peak memory it reports belongs to the plain inserts alone.
void plainPhase(const QString &catalogue, int n, Report &report)
{
    db::Connection connection;
    connection.setDatabase(catalogue);
    connection.connect();
    // Memory once attached and before any row, the baseline against which the peak is read.
    report.put(QStringLiteral("rss_attached_kb"), currentRssKb());
    const double cpu = cpuMs();
    report.put(QStringLiteral("ms"), timeMs([&] {
                   // All n coins and their history rows go in as a single transaction.
                   connection.inTransaction({}, [&](db::Transaction &t) {
                       for (int j = 0; j < n; ++j) {
                           const BenchRow row{j};
                           // The key the database returned for the coin, passed to the history
                           // row.
                           const QVariant id = t.execute(kItemInsert, row.item()).returning.value(0);
                           t.execute(kHistoryInsert, row.history(id));
                       }
                   });
               }));
    report.put(QStringLiteral("cpu_ms"), cpuMs() - cpu);
    report.put(QStringLiteral("peak_kb"), peakRssKb());
}

// Runs in its own child process, on a fresh copy of the lists catalogue.
void importPhase(const QString &catalogue, const QString &csv, Report &report)
{
    db::Connection connection;
    connection.setDatabase(catalogue);
    connection.connect();
    report.put(QStringLiteral("rss_attached_kb"), currentRssKb());
    import::Importer importer(connection, importTargetOf(coinKind()), csv);
    double checkMs = 0;
    double writeMs = 0;
    import::WriteReport written;
    const double cpu = cpuMs();
    // The total takes in open, check and write, so it is at least check_ms + write_ms.
    report.put(QStringLiteral("ms"), timeMs([&] {
                   importer.open();
                   checkMs = timeMs([&] { importer.check(); });
                   // A refused file ends the phase with an exception instead of timing a write
                   // that never ran.
                   if (!importer.refusal().isEmpty())
                       throw std::runtime_error(importer.refusal().toStdString());
                   writeMs = timeMs([&] { written = importer.write(); });
               }));
    report.put(QStringLiteral("cpu_ms"), cpuMs() - cpu);
    report.put(QStringLiteral("check_ms"), checkMs);
    report.put(QStringLiteral("write_ms"), writeMs);
    // measure compares this count against n.
    report.put(QStringLiteral("items"), written.items);
    report.put(QStringLiteral("peak_kb"), peakRssKb());
}

/// What the catalogue holds, summed over every column written: two runs that wrote the same rows
/// give the same figures.
QString contents(const QString &catalogue)
{
    db::Connection connection;
    connection.setDatabase(catalogue);
    QStringList figures;
    // Each query returns one row of sums over the columns both paths write; the casts turn the
    // columns written as text back into numbers before summing.
    for (const QString &sql :
         {QStringLiteral("select count(*), sum(char_length(descricao_moeda)), sum(cast(ano as integer)), "
                         "sum(cast(cor as integer)), sum(cod_formato + cod_epoca + cod_pais + cod_coleccao + "
                         "cod_complemento), sum(cast(cod_pessoal as integer) * num_cod_pessoal), "
                         "sum(char_length(cod_universal || peso || espessura || dimensao)), "
                         "sum(cast(metal as integer) + cast(valor_cunhagem as integer) + "
                         "cast(nome_valores_cunhagem as integer)), count(obs) from moeda"),
          QStringLiteral("select count(*), sum(local_aquisicao + cod_situacao + cast(localizacao_moeda as integer) + "
                         "moeda_compra + moeda_valor_comercial + cod_estado), sum(datediff(day from date '2000-01-01' "
                         "to data_aquisicao)), sum(valor_compra), sum(valor_comercial), sum(qtd), "
                         "count(distinct cod_moeda) from historico_moeda")}) {
        const db::ResultSet sums = connection.query(sql);
        for (const QVariant &v : sums.rows.front())
            figures << v.toString();
    }
    connection.disconnect();
    // The figures from both queries, joined by spaces into one string that measure compares.
    return figures.join(QLatin1Char(' '));
}

// --- the run --------------------------------------------------------------------------------

std::vector<Verdict> measure(const QString &folder, int n, int rounds)
{
    const QDir dir(folder);
    const QString base = dir.filePath(QStringLiteral("lists_%1.fdb").arg(n));
    const QString csv = dir.filePath(QStringLiteral("moedas_%1.csv").arg(n));
    // Removes any leftover catalogue so createWithSchema starts from nothing.
    QFile::remove(base);
    std::cerr << "N = " << n << ": the catalogue's lists and the CSV file" << std::endl;
    catalogue::createWithSchema(base);
    fillCoins(base, 0, folder); // the lookup lists only
    writeCsv(csv, n);

    // Load is sampled before and after the rounds and printed together, to show how busy the
    // machine was.
    const QString loadBefore = loadAverage();
    Samples plain, imported, check, write, plainPeak, importPeak, plainBase, importBase, plainCpu, importCpu;
    QString plainContents, importContents;
    for (int round = 0; round < rounds; ++round) {
        // In turns, the order swapped every round: neither always runs on a warmer machine.
        for (const bool viaImport : round % 2 == 0 ? std::vector<bool>{false, true} : std::vector<bool>{true, false}) {
            // Every run gets a fresh copy under the same name; it is removed after its contents
            // are read.
            const QString copy = dir.filePath(QStringLiteral("run_%1.fdb").arg(n));
            QFile::remove(copy);
            if (!QFile::copy(base, copy))
                throw std::runtime_error("cannot copy the catalogue");
            std::cerr << "N = " << n << ", round " << round + 1 << ": " << (viaImport ? "import" : "plain inserts")
                      << std::endl;
            // The plain phase is given the row count, the import phase the CSV path; each runs in
            // a child process of its own.
            const Figures f =
                viaImport ? runChild({QStringLiteral("--phase"), QStringLiteral("import"), copy, csv})
                          : runChild({QStringLiteral("--phase"), QStringLiteral("plain"), copy, QString::number(n)});
            (viaImport ? imported : plain).add(f.num(QStringLiteral("ms")));
            (viaImport ? importCpu : plainCpu).add(f.num(QStringLiteral("cpu_ms")));
            (viaImport ? importPeak : plainPeak).add(f.num(QStringLiteral("peak_kb")));
            (viaImport ? importBase : plainBase).add(f.num(QStringLiteral("rss_attached_kb")));
            if (viaImport) {
                check.add(f.num(QStringLiteral("check_ms")));
                write.add(f.num(QStringLiteral("write_ms")));
                // A short or long import fails the benchmark instead of producing a time for a
                // different amount of work.
                if (f.num(QStringLiteral("items")) != n)
                    throw std::runtime_error("the import wrote another number of rows");
            }
            (viaImport ? importContents : plainContents) = contents(copy);
            QFile::remove(copy);
        }
    }
    // The CSV file's size is read before the file is removed.
    const qint64 csvKb = QFileInfo(csv).size() / 1024;
    QFile::remove(csv);
    QFile::remove(base);
    // Both paths must leave the same sums; otherwise the times would compare different work.
    if (plainContents != importContents)
        throw std::runtime_error(QString(QStringLiteral("the two ways wrote different rows: ") + plainContents +
                                         QStringLiteral(" / ") + importContents)
                                     .toStdString());

    // Best against best; for example, 1200 ms for the import against 1000 ms for plain inserts
    // gives 1.2, which passes.
    const double ratio = imported.min() / plain.min();
    // Worst peak against worst peak; for example, 40000 KB against 10000 KB is 30000 KB more,
    // within 32768 KB.
    const double extraKb = importPeak.max() - plainPeak.max();
    std::vector<Line> lines{
        {QStringLiteral("machine load (1, 5, 15 min) before / after"),
         loadBefore + QStringLiteral(" / ") + loadAverage(), QString(), QString(), QString()},
        {QStringLiteral("CSV file"), formatKb(double(csvKb)), QString(), QString(), QString()},
        {QStringLiteral("plain inserts (best of %1)").arg(plain.count()),
         formatMs(plain.min()) + QStringLiteral(" (worst ") + formatMs(plain.max()) + QLatin1Char(')'),
         QStringLiteral("1.00x"), QString(), QString()},
        {QStringLiteral("import: open, check pass, write pass (best of %1)").arg(imported.count()),
         formatMs(imported.min()) + QStringLiteral(" (worst ") + formatMs(imported.max()) + QLatin1Char(')'),
         formatRatio(imported.min(), plain.min()), QStringLiteral("<= 1.5x plain"), verdict(ratio <= 1.5)},
        {QStringLiteral("processor time, plain inserts / import (best of each)"),
         formatMs(plainCpu.min()) + QStringLiteral(" / ") + formatMs(importCpu.min()),
         formatRatio(importCpu.min(), plainCpu.min()), QString(), QString()},
        {QStringLiteral("import:   of which the check pass"), formatMs(check.min()),
         formatRatio(check.min(), plain.min()), QString(), QString()},
        {QStringLiteral("import:   of which the write pass"), formatMs(write.min()),
         formatRatio(write.min(), plain.min()), QString(), QString()},
        {QStringLiteral("plain inserts: memory after attach / peak (VmHWM)"),
         formatKb(plainBase.max()) + QStringLiteral(" / ") + formatKb(plainPeak.max()), QString(), QString(),
         QString()},
        {QStringLiteral("import: memory after attach / peak (VmHWM)"),
         formatKb(importBase.max()) + QStringLiteral(" / ") + formatKb(importPeak.max()), QString(),
         QStringLiteral("peak <= plain's + 32 MiB"), verdict(extraKb <= 32 * 1024)},
    };
    printTable(QStringLiteral("Import of %1 coins with one acquisition each (ratios against plain inserts)").arg(n),
               lines);
    // The same two tests as the table's verdicts, returned for the summary.
    return {{QStringLiteral("N=%1 import <= 1.5x plain inserts (%2x)").arg(n).arg(ratio, 0, 'f', 2), ratio <= 1.5},
            {QStringLiteral("N=%1 import's peak memory <= plain's + 32 MiB (%2 more)").arg(n).arg(formatKb(extraKb)),
             extraKb <= 32 * 1024}};
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    // Passes the two phases for the child processes and the parent's run over the sizes;
    // "--rounds" is declared as an option of this benchmark.
    return benchMain(
        arguments,
        QStringLiteral("Importing a spreadsheet's coins against plain inserts of the same rows.\n"
                       "  --rounds N  turns of import and plain inserts, the best kept (2)"),
        {{QStringLiteral("plain"),
          [](const QStringList &a, Report &r) { plainPhase(a.value(0), a.value(1).toInt(), r); }},
         {QStringLiteral("import"), [](const QStringList &a, Report &r) { importPhase(a.value(0), a.value(1), r); }}},
        [&] {
            // At least one round: "0", a negative number or a non-number all give 1.
            const int rounds =
                std::max(1, optionValue(arguments, QStringLiteral("--rounds"), QStringLiteral("2")).toInt());
            // Sizes default to 10000 and 100000 rows unless --sizes is given.
            return runSizes(
                arguments, {10000, 100000},
                [rounds](const QString &folder, int n) { return measure(folder, n, rounds); }, QString());
        },
        {QStringLiteral("--rounds")});
}
