// Importing a spreadsheet's rows against real catalogues: how files are read (encodings,
// separators, quotes), which heading fills which field, every problem a row can have, lookup lists
// matched and completed, personal numbers as the form gives them, and all rows or none written.
#include "data/db/errors.h"
#include "data/import/columnmapping.h"
#include "data/import/csvreader.h"
#include "data/import/importer.h"
#include "records/itemimporttarget.h"
#include "tests/support/testcatalogue.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QProcess>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>

#include <algorithm>
#include <cstring>

using namespace tal;
using namespace tal::import;
using namespace Qt::StringLiterals;

namespace {

#if defined(__SANITIZE_ADDRESS__)
/// AddressSanitizer holds freed memory back for a while: the peak says nothing of what is held.
constexpr bool kMemoryMeasured = false;
#else
// Peak-memory checks consult this flag, so under AddressSanitizer only the time and result checks
// take effect.
constexpr bool kMemoryMeasured = true;
#endif

/// Peak resident memory of this process so far, in KiB.
qint64 peakKb()
{
    // Reads the VmHWM line of the Linux process status file, the high-water mark of resident
    // memory. "VmHWM:   51200 kB" gives 51200. Where the file or line is missing it returns 0, so
    // differences of two readings are 0 and memory checks pass.
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

// Copies a narrow literal up to its first NUL. Rows that need an embedded NUL therefore build
// their QByteArray with an explicit length or size instead.
QByteArray utf8(const char *text)
{
    return QByteArray(text);
}

/// A file that hands over at most `piece` bytes a read: blocks end anywhere (in a quote, between
/// CR and LF, in the middle of a character).
class Trickle : public QIODevice {
public:
    // Opened unbuffered so every read reaches readData and the piece size really sets the block
    // size. QIODevice moves pos() after each read, so readData always copies from the current
    // position.
    Trickle(QByteArray data, qint64 piece) : data_(std::move(data)), piece_(piece)
    {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    // Counts readData calls, so the caller can see the data really arrived in small blocks.
    int reads = 0;

protected:
    qint64 readData(char *out, qint64 max) override
    {
        // Hands over the smallest of what was asked, the piece size and what is left. Once all
        // data is out this is 0, which reads as end of data.
        const qint64 n = std::min({max, piece_, qint64(data_.size()) - pos()});
        std::memcpy(out, data_.constData() + pos(), size_t(n));
        ++reads;
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }
    qint64 size() const override { return data_.size(); }

private:
    QByteArray data_;
    qint64 piece_;
};

/// The records of `bytes` as "row:field|field".
QStringList readAll(const QByteArray &bytes, CsvFormat *format = nullptr)
{
    // The buffer is sniffed for its format and then given as it stands to a fresh CsvReader. Each
    // record shows as its starting file line, a colon, and its fields joined by '|'. When format
    // is given, the caller also gets the sniffed encoding and separator.
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    const CsvFormat f = sniffCsv(buffer, u"teste.csv"_s);
    if (format)
        *format = f;
    CsvReader reader(buffer, f);
    CsvRecord record;
    QStringList out;
    while (reader.next(record))
        out << QString::number(record.row) + u':' + record.fields.join(u'|');
    return out;
}

} // namespace

// QtTest calls init before and cleanup after every test function and every data row, so each gets
// a new catalogue. app_ is the connection the importer writes through; it is reset before cat_ so
// it closes while the catalogue still exists.
class TestImporter : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void readsAsSpreadsheetsWrite_data();
    void readsAsSpreadsheetsWrite();
    void headingsFindTheirFields_data();
    void headingsFindTheirFields();
    void filesThatCannotBeImported_data();
    void filesThatCannotBeImported();
    void aGigabyteFileIsRefusedWithoutReadingIt();
    void rowProblems_data();
    void rowProblems();
    void lookupValuesMatchedAndMissing();
    void everyKindOfFieldWritten();
    void personalNumbersAsTheFormGivesThem_data();
    void personalNumbersAsTheFormGivesThem();
    void aRefusedRowLeavesNothingWritten();
    void aFileChangedAfterTheCheckIsNotWritten();
    void memoryDoesNotGrowWithTheFile();
    void theCatalogueCommand_data();
    void theCatalogueCommand();

private:
    // The catalogue's own connection, separate from app_, used to seed lists and read back what an
    // import wrote.
    db::Connection &db() { return cat_->connection(); }
    // Writes the bytes to a file in the catalogue's folder, replacing any earlier file of that
    // name. A short write stops the whole run, since every later check would read the wrong file.
    QString file(const QByteArray &bytes, const QString &name = u"fichas.csv"_s)
    {
        const QString path = cat_->folder().filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }
    // An importer of the given kind, coins unless told otherwise, writing through app_.
    std::unique_ptr<Importer> importer(const QString &path, const ItemKind &kind = coinKind())
    {
        return std::make_unique<Importer>(*app_, importTargetOf(kind), path);
    }
    int count(const QString &table) { return db().scalar(u"select count(*) from "_s + table).toInt(); }
    /// Counts of every table an import writes, to see that nothing was.
    QList<int> counts()
    {
        QList<int> n;
        for (const char *t : {"moeda", "nota", "historico_moeda", "historico_nota", "pais", "epoca", "cor",
                              "codigo_pessoal", "moeda_utilizada", "estado", "situacao"})
            n << count(QString::fromLatin1(t));
        return n;
    }

    std::unique_ptr<test::TestCatalogue> cat_;
    std::unique_ptr<db::Connection> app_;
};

void TestImporter::init()
{
    cat_ = std::make_unique<test::TestCatalogue>();
    app_ = cat_->connect();
}

void TestImporter::cleanup()
{
    app_.reset();
    cat_.reset();
}

// --- reading the file ---------------------------------------------------------------------------

void TestImporter::readsAsSpreadsheetsWrite_data()
{
    // Each row gives the file bytes, the encoding and separator the sniffer must find, and the
    // expected records, each numbered by the file line it starts on.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("encoding");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QStringList>("records");

    using E = CsvFormat::Encoding;
    // Quoted fields keep the separator, turn doubled quotes into one, and keep a bare line break.
    // The record holding the break is still row 2 and the next is row 3. The empty field after the
    // last ';' is kept as an empty string.
    QTest::newRow("LibreOffice pt_PT: UTF-8 with a mark, semicolons, quotes, CR LF")
        << utf8("\xEF\xBB\xBFMoeda;Obs\r\n\"Escudo; \"\"prata\"\"\";\"duas\nlinhas\"\r\nReal;\r\n") << int(E::Utf8)
        << u";"_s << QStringList{u"1:Moeda|Obs"_s, u"2:Escudo; \"prata\"|duas\nlinhas"_s, u"3:Real|"_s};
    QTest::newRow("UTF-8 without a mark, commas, LF, no line break at the end")
        << utf8("Moeda,Ano\nDobrão,1720\n\"Cruzado, ouro\",1500") << int(E::Utf8) << u","_s
        << QStringList{u"1:Moeda|Ano"_s, u"2:Dobrão|1720"_s, u"3:Cruzado, ouro|1500"_s};
    // This row expects Windows-1252 to be chosen; the records show the accented letters, euro sign
    // and curly quotes it must produce.
    QTest::newRow("Excel on Windows: Windows-1252, semicolons")
        << QByteArray("Pa\xEDs;Descri\xE7\xE3o\r\n\xC1\x66rica;Moeda \x80 \x93nova\x94\r\n") << int(E::Windows1252)
        << u";"_s << QStringList{u"1:País|Descrição"_s, u"2:África|Moeda € “nova”"_s};
    QTest::newRow("tabs, old Mac line ends (CR)") << utf8("Moeda\tAno\rTostão\t1900\r") << int(E::Utf8) << u"\t"_s
                                                  << QStringList{u"1:Moeda|Ano"_s, u"2:Tostão|1900"_s};
    // UTF-16 little-endian built by hand: after the mark, each character's low byte then its high
    // byte. Every character here is one code unit, e.g. 'é' (U+00E9) becomes E9 00.
    QByteArray utf16("\xFF\xFE");
    for (QChar c : u"Moeda\tAno\r\nVintém\t1880\r\n"_s)
        utf16 += char(c.unicode() & 0xFF), utf16 += char(c.unicode() >> 8);
    QTest::newRow("Excel's Unicode text: UTF-16 with a mark, tabs")
        << utf16 << int(E::Utf16LE) << u"\t"_s << QStringList{u"1:Moeda|Ano"_s, u"2:Vintém|1880"_s};
    // Blank lines use up a row number but give no record, so rows 2 and 4 are absent. A line
    // holding only the separator is a record of two empty fields, shown as "5:|".
    QTest::newRow("blank lines are rows of their own, left out")
        << utf8("Moeda;Ano\n\nPataco;1\n\r\n;\n") << int(E::Utf8) << u";"_s
        << QStringList{u"1:Moeda|Ano"_s, u"3:Pataco|1"_s, u"5:|"_s};
    // A quote that does not open a field stays as text (5"). Text after a closing quote joins the
    // field, so "Placa" grande gives Placa grande.
    QTest::newRow("a quote inside a field as it stands; text after closing quotes kept")
        << utf8("Moeda;Dimensão\nMedalha;5\"\n\"Placa\" grande;2\n") << int(E::Utf8) << u";"_s
        << QStringList{u"1:Moeda|Dimensão"_s, u"2:Medalha|5\""_s, u"3:Placa grande|2"_s};
    // No line has a semicolon or tab, and the expected separator is a tab. The commas in the last
    // line therefore stay inside its single field.
    QTest::newRow("a single column: its commas stay in it")
        << utf8("Moeda\n\"1 escudo\"\n1 escudo, prata\n") << int(E::Utf8) << u"\t"_s
        << QStringList{u"1:Moeda"_s, u"2:1 escudo"_s, u"3:1 escudo, prata"_s};
    // Separators inside quotes are not counted when choosing, so the quoted heading's two
    // semicolons lose to the one comma outside.
    QTest::newRow("separators inside quoted headings do not count")
        << utf8("\"a;b;c\",Ano\nx,1\n") << int(E::Utf8) << u","_s << QStringList{u"1:a;b;c|Ano"_s, u"2:x|1"_s};
}

void TestImporter::readsAsSpreadsheetsWrite()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, encoding);
    QFETCH(QString, separator);
    QFETCH(QStringList, records);
    CsvFormat format;
    QCOMPARE(readAll(bytes, &format), records);
    QCOMPARE(int(format.encoding), encoding);
    QCOMPARE(QString(format.separator), separator);
    // Read a few bytes at a time, the same: nothing depends on where a block ends.
    for (const qint64 piece : {1, 2, 3, 7}) {
        Trickle trickle(bytes, piece);
        CsvReader reader(trickle, format);
        QStringList got;
        CsvRecord record;
        while (reader.next(record))
            got << QString::number(record.row) + u':' + record.fields.join(u'|');
        QCOMPARE(got, records);
        // At least bytes-minus-three over piece reads, leaving room for a three-byte mark taken in
        // one go. For 30 bytes in pieces of 7 that is 27/7 = 3 reads.
        QVERIFY(trickle.reads >= (bytes.size() - 3) / piece); // a mark may be skipped at once
    }
}

// Each row gives a file's headings and, per heading, the column of the field it must fill, or an
// empty string when it fills none.
void TestImporter::headingsFindTheirFields_data()
{
    QTest::addColumn<bool>("banknote");
    QTest::addColumn<QStringList>("headings");
    QTest::addColumn<QStringList>("columns");

    // The trailing space in "Descrição " still finds the description column.
    QTest::newRow("the filter's export") << false
                                         << QStringList{u"Descrição "_s, u"Ano"_s,      u"Formato"_s,       u"Época"_s,
                                                        u"País"_s,       u"Colecção"_s, u"Valor Colecção"_s}
                                         << QStringList{u"DESCRICAO_MOEDA"_s, u"ANO"_s,      u"COD_FORMATO"_s,
                                                        u"COD_EPOCA"_s,       u"COD_PAIS"_s, u"COD_COLECCAO"_s,
                                                        u"VALOR_COMERCIAL"_s};
    // Headings match regardless of case and accents, with a space standing for an underscore and
    // Coleção for Colecção. "OBSERVACOES" finds OBS and "Cod_Universal" finds COD_UNIVERSAL.
    QTest::newRow("captions with accents, case and dots changed")
        << false
        << QStringList{u"MOEDA"_s, u"cod pessoal"_s, u"Coleção"_s, u"epoca"_s, u"OBSERVACOES"_s, u"Cod_Universal"_s}
        << QStringList{u"DESCRICAO_MOEDA"_s, u"COD_PESSOAL"_s, u"COD_COLECCAO"_s,
                       u"COD_EPOCA"_s,       u"OBS"_s,         u"COD_UNIVERSAL"_s};
    // The first "Moeda" is the coin's name. Each later one is the currency of the amount heading
    // just before it, so four identical headings fill four different fields.
    QTest::newRow("currencies after their amounts, the coin's own name first")
        << false << QStringList{u"Moeda"_s, u"Valor Compra"_s,   u"Moeda"_s, u"Valor Venda"_s,
                                u"Moeda"_s, u"Valor Colecção"_s, u"Moeda"_s}
        << QStringList{u"DESCRICAO_MOEDA"_s, u"VALOR_COMPRA"_s,    u"MOEDA_COMPRA"_s,         u"VALOR_VENDA"_s,
                       u"MOEDA_VENDA"_s,     u"VALOR_COMERCIAL"_s, u"MOEDA_VALOR_COMERCIAL"_s};
    // For banknotes, "Moeda" after "Valor Colecção" goes to the banknote's currency column for
    // that amount.
    QTest::newRow("the banknote's names")
        << true
        << QStringList{u"Nota"_s, u"Localização Nota"_s, u"Moeda de cunhagem"_s, u"Valor Colecção"_s, u"Moeda"_s}
        << QStringList{u"DESCRICAO_NOTA"_s, u"LOCALIZACAO_NOTA"_s, u"NOME_VALORES_CUNHAGEM"_s, u"VALOR_COMERCIAL"_s,
                       u"NOTA_VALOR_COMERCIAL"_s};
    // A field is taken by its first column only, so the second "ano" fills nothing. The key name
    // COD_PAIS, an empty heading and unknown text fill nothing either.
    QTest::newRow("one column a field; unknown headings and keys fill nothing")
        << false << QStringList{u"Ano"_s, u"ano"_s, u"Nº"_s, u"COD_PAIS"_s, u""_s, u"Peso (g)"_s}
        << QStringList{u"ANO"_s, u""_s, u""_s, u""_s, u""_s, u""_s};
}

// guessMapping gives one field index per heading, negative for none; each index is turned into its
// field's column name so expectations read as column names.
void TestImporter::headingsFindTheirFields()
{
    QFETCH(bool, banknote);
    QFETCH(QStringList, headings);
    QFETCH(QStringList, columns);
    const ImportTarget target = importTargetOf(banknote ? banknoteKind() : coinKind());
    QStringList got;
    for (const int f : guessMapping(headings, target))
        got << (f < 0 ? QString() : target.fields[size_t(f)].column);
    QCOMPARE(got, columns);
}

// Files the importer must refuse as a whole, each with part of the warning text expected.
void TestImporter::filesThatCannotBeImported_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");

    QTest::newRow("empty") << QByteArray() << u"O ficheiro \"fichas.csv\" está vazio: não há nada para importar!!"_s;
    QTest::newRow("blank lines only") << utf8("\r\n\r\n") << u"está vazio"_s;
    QTest::newRow("a header only") << utf8("Moeda;Ano\r\n")
                                   << u"O ficheiro \"fichas.csv\" só tem a linha de cabeçalho: não há linhas para "
                                      u"importar!!"_s;
    // Given with an explicit length of 20 because the bytes hold NULs; a file beginning like this
    // must be refused as binary.
    QTest::newRow("a picture") << QByteArray("\x89PNG\r\n\x1A\n\0\0\0\rIHDR\0\0\0\x10", 20)
                               << u"O ficheiro \"fichas.csv\" não é um ficheiro de texto (CSV): parece ser um ficheiro "
                                  u"binário. Guarde a folha de cálculo como CSV e importe esse ficheiro!!"_s;
    // The NUL lies past 70,000 bytes of text, so the refusal cannot come from the start of the
    // file alone.
    QTest::newRow("a NUL further down") << utf8("Moeda;Ano\nA;1\n") + QByteArray(70000, 'x') + QByteArray(1, '\0')
                                        << u"tem caracteres binários"_s;
    QTest::newRow("quotes never closed") << utf8("Moeda;Ano\nA;1\n\"B;2\nC;3\n")
                                         << u"A linha 3 do ficheiro abre aspas que nunca fecham"_s;
    QTest::newRow("a record beyond any memo: quotes left open in a large file")
        << utf8("Moeda;Obs\nA;\"") + QByteArray(CsvReader::kMaxRecordLength + 10, 'x') + utf8("\"\n")
        << u"A linha 2 do ficheiro passa de 4194304 caracteres"_s;
    // Lines of separators alone count as no data even though the file has lines after its heading.
    QTest::newRow("headings only, the rows all empty")
        << utf8("Moeda;Ano\n;\n;\n") << u"O ficheiro não tem linhas com dados para importar!!"_s;
    QTest::newRow("no heading known") << utf8("Xpto;Abc\n1;2\n")
                                      << u"Nenhuma coluna do ficheiro corresponde a um campo da ficha"_s;
}

// write runs the check itself, so the Warning may come from open or from write; either way every
// table must be unchanged.
void TestImporter::filesThatCannotBeImported()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    const QList<int> before = counts();
    auto imp = importer(file(bytes));
    try {
        imp->open();
        imp->write(); // checks first
        QFAIL("imported");
    } catch (const Warning &w) {
        QVERIFY2(w.text().contains(message), qPrintable(w.text()));
    }
    QCOMPARE(counts(), before);
}

void TestImporter::aGigabyteFileIsRefusedWithoutReadingIt()
{
    // A gigabyte made in an instant: a header and a row, then a hole the system fills with zeros.
    for (const bool headerFirst : {false, true}) {
        const QString path = cat_->folder().filePath(u"grande.csv"_s);
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        if (headerFirst)
            f.write("Moeda;Ano\r\nEscudo;1950\r\n");
        QVERIFY(f.resize(qint64(1) << 30));
        f.close();
        const qint64 before = peakKb();
        QElapsedTimer timer;
        timer.start();
        auto imp = importer(path);
        try {
            imp->open();
            imp->write();
            QFAIL("imported");
        } catch (const Warning &w) {
            QVERIFY2(w.text().contains(u"não é um ficheiro de texto (CSV)"_s), qPrintable(w.text()));
        }
        QVERIFY2(timer.elapsed() < 5000, qPrintable(QString::number(timer.elapsed())));
        QVERIFY2(!kMemoryMeasured || peakKb() - before < 64 * 1024, qPrintable(QString::number(peakKb() - before)));
        // Removed each pass so the next one starts from an empty file.
        QFile::remove(path);
    }
    QCOMPARE(count(u"moeda"_s), 0);
}

// --- the rows -----------------------------------------------------------------------------------

void TestImporter::rowProblems_data()
{
    // Each row is a file and the problems its check must list as "row: text". They are compared in
    // order and by prefix only.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("problems");

    // The message names the field as a history field; 12,50 reads as a number but "doze" does not.
    QTest::newRow("a number that is not one")
        << utf8("Moeda;Valor Colecção\nEscudo;12,50\nReal;doze\n")
        << QStringList{u"3: \"doze\" não é um número (campo \"Valor Colecção (histórico)\")"_s};
    // 2,5 has a fraction, and 3000000000, more than 2147483647, is refused as well.
    QTest::newRow("a whole number that is not one")
        << utf8("Moeda;Qtd\nEscudo;2,5\nReal;3000000000\n")
        << QStringList{u"2: \"2,5\" não é um número inteiro (campo \"Qtd (histórico)\")"_s,
                       u"3: \"3000000000\" não é um número inteiro (campo \"Qtd (histórico)\")"_s};
    // 2024-02-30 has a date's layout but names no real day.
    QTest::newRow("a date that is not one")
        << utf8("Moeda;Data Aquisição\nEscudo;2024-02-30\nReal;ontem\n")
        << QStringList{u"2: \"2024-02-30\" não é uma data"_s, u"3: \"ontem\" não é uma data"_s};
    // One character over each column's width: 121 for a 120-character column and 81 for an
    // 80-character one. Both problems are listed for the same row.
    QTest::newRow("text too long for its column")
        << utf8("Moeda;Ano\n") + QByteArray(121, 'm') + utf8(";") + QByteArray(81, '1') + utf8("\n")
        << QStringList{u"2: o campo \"Moeda\" tem 121 caracteres; o catálogo guarda no máximo 120"_s,
                       u"2: o campo \"Ano\" tem 81 caracteres; o catálogo guarda no máximo 80"_s};
    // Characters the catalogue cannot store are listed one by one, separated by spaces.
    QTest::newRow("Greek text") << utf8("Moeda;Ano\n\"Δραχμή\";1970\n")
                                << QStringList{u"2: o campo \"Moeda\" tem caracteres que o catálogo não consegue "
                                               u"guardar: Δ ρ α χ μ ή"_s};
    QTest::newRow("a Greek description for a list")
        << utf8("Moeda;País\nDracma;Ελλάδα\n")
        << QStringList{u"2: o campo \"País\" tem caracteres que o catálogo não consegue guardar: Ε λ ά δ α"_s};
    // Only the start is compared, since the message quotes the whole 121-character description.
    QTest::newRow("a description too long for its list")
        << utf8("Moeda;Cor\nEscudo;") + QByteArray(121, 'c') + utf8("\n") << QStringList{u"2: a descrição \"ccc"_s};
    // Three fields under two headings is a problem only when the extra field has text:
    // "Real;1900;" passes.
    QTest::newRow("more fields than headings") << utf8("Moeda;Ano\nEscudo;1950;prata\nReal;1900;\n")
                                               << QStringList{u"2: a linha tem 3 campos e o cabeçalho só tem 2"_s};
}

void TestImporter::rowProblems()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, problems);
    const QList<int> before = counts();
    auto imp = importer(file(bytes));
    imp->open();
    // Missing list descriptions are allowed so that only the row problems under test are reported.
    imp->setAddMissing(true);
    const CheckReport &report = imp->check();
    QStringList got;
    for (const RowProblem &p : report.problems)
        got << QString::number(p.row) + u": "_s + p.text;
    QCOMPARE(got.size(), problems.size());
    for (qsizetype i = 0; i < got.size(); ++i)
        QVERIFY2(got[i].startsWith(problems[i]), qPrintable(got[i]));
    QVERIFY(report.rowsWithProblems > 0);
    // The problems must also show in the preview, on its first or its last row.
    QVERIFY(report.preview.front().problems.size() + report.preview.back().problems.size() > 0);
    try {
        imp->write();
        QFAIL("imported");
    } catch (const Warning &w) {
        QVERIFY2(w.text().contains(u"nenhuma das moedas foi importada"_s), qPrintable(w.text()));
    }
    QCOMPARE(counts(), before);
}

void TestImporter::lookupValuesMatchedAndMissing()
{
    // One entry in each of three lists, with their ids kept to check the rows read back.
    const int portugal = cat_->addLookup(u"pais"_s, u"Portugal"_s);
    const int iberica = cat_->addLookup(u"coleccao"_s, u"Ibérica"_s);
    const int dourado = cat_->addLookup(u"cor"_s, u"Dourado"_s);
    // PORTUGAL, iberica and " macau " show that case, accents and surrounding spaces are ignored.
    // Macau and Oriente are in no list, and Macau, used twice, must be reported once.
    const QString path = file(utf8("Moeda;País;Colecção;Cor\n"
                                   "Escudo;PORTUGAL;iberica;dourado\n"
                                   "Pataca;Macau;Ibérica;\n"
                                   "Avo; macau ;Oriente;Dourado\n"));
    const QList<int> before = counts();
    auto imp = importer(path);
    imp->open();
    const CheckReport &report = imp->check();
    QCOMPARE(report.problemCount, 0);
    QCOMPARE(report.rows, 3);
    QCOMPARE(report.missing.size(), size_t(2));
    QCOMPARE(report.missing[0].list, u"País (lista PAIS)"_s);
    QCOMPARE(report.missing[0].texts, std::vector<QString>{u"Macau"_s});
    QCOMPARE(report.missing[1].list, u"Colecção (lista COLECCAO)"_s);
    QCOMPARE(report.missing[1].texts, std::vector<QString>{u"Oriente"_s});
    // preview[1] is the second data row, Pataca, whose note names the missing Macau.
    QCOMPARE(report.preview[1].notes, QStringList{u"\"Macau\" não existe na lista \"País\""_s});

    // Not agreed: refused, nothing written.
    try {
        imp->write();
        QFAIL("imported");
    } catch (const Warning &w) {
        QVERIFY2(w.text().startsWith(u"Há 2 descrições que não existem nas listas do catálogo"_s),
                 qPrintable(w.text()));
    }
    QCOMPARE(counts(), before);

    // Agreed: each missing description added once, the rows pointing at it.
    imp->setAddMissing(true);
    const WriteReport written = imp->write();
    QCOMPARE(written.items, 3);
    QCOMPARE(written.added.size(), size_t(2));
    const QVariant macau = db().scalar(u"select id from pais where descricao = 'Macau'"_s);
    const QVariant oriente = db().scalar(u"select id from coleccao where descricao = 'Oriente'"_s);
    QVERIFY(!macau.isNull() && !oriente.isNull());
    QCOMPARE(count(u"pais"_s), 2);
    QCOMPARE(count(u"coleccao"_s), 2);
    // cod_pais and cod_coleccao come back as ints, while cor holds the colour id as text, hence
    // QString::number(dourado). An empty cell leaves cor null.
    const db::ResultSet rows =
        db().query(u"select descricao_moeda, cod_pais, cod_coleccao, cor from moeda order by id"_s);
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows.rows[0], (db::Row{u"Escudo"_s, portugal, iberica, QString::number(dourado)}));
    QCOMPARE(rows.rows[1], (db::Row{u"Pataca"_s, macau, iberica, QVariant()}));
    QCOMPARE(rows.rows[2], (db::Row{u"Avo"_s, macau, oriente, QString::number(dourado)}));
}

void TestImporter::everyKindOfFieldWritten()
{
    // The same file is imported as coins and as banknotes; the kind's noun fills the name and
    // location headings.
    for (const ItemKind *kind : {&coinKind(), &banknoteKind()}) {
        const QString noun = kind->screen.noun;
        // The file starts with a byte-order mark character and has a quoted name with doubled
        // quotes and a line break, plus a quoted observation holding a separator and CR LF. The
        // line of separators alone is skipped, giving 3 items. Only the first row (date, amount,
        // currency, quantity, state, location) and the last (a date) carry history, giving 2.
        const QString path =
            file(u"\uFEFF%1;Ano;Obs;Data Aquisição;Valor Compra;Moeda;Qtd;Estado;Localização %1\r\n"
                 u"\"Moeda de 1\"\" \"\"ou\n2\";1910;\"uma; duas\r\nlinhas\";07/03/1985;1.234,50;Euro;3;Bela;Cofre\r\n"
                 u"Sem histórico;1920;;;;;;;\r\n"
                 u";;;;;;;;\r\n"
                 u"Só data;;;1999-12-31;;;;;\r\n"_s.arg(noun)
                     .toUtf8());
        const QString table = kind->data.table;
        auto imp = importer(path, *kind);
        imp->open();
        imp->setAddMissing(true);
        const CheckReport &report = imp->check();
        QVERIFY2(report.problems.empty(), qPrintable(report.problems.empty() ? QString() : report.problems[0].text));
        QCOMPARE(report.rows, 3);
        QCOMPARE(report.historyRows, 2);
        const WriteReport written = imp->write();
        QCOMPARE(written.items, 3);
        QCOMPARE(written.historyRows, 2);

        const db::ResultSet items = db().query(u"select id, "_s + kind->data.name +
                                               u", ano, obs, cor, num_cod_pessoal from "_s + table + u" order by id"_s);
        QCOMPARE(items.size(), 3);
        // The first item keeps its embedded quotes and line breaks; cor and num_cod_pessoal stay
        // null, as the file has no such columns.
        QCOMPARE(items.rows[0].mid(1),
                 (db::Row{u"Moeda de 1\" \"ou\n2"_s, u"1910"_s, u"uma; duas\r\nlinhas"_s, QVariant(), QVariant()}));
        QCOMPARE(items.rows[1].mid(1, 3), (db::Row{u"Sem histórico"_s, u"1920"_s, QVariant()}));
        QCOMPARE(items.rows[2].mid(1, 2), (db::Row{u"Só data"_s, QVariant()}));
        const db::ResultSet history =
            db().query(u"select "_s + kind->data.historyLink + u", data_aquisicao, valor_compra, "_s +
                       kind->data.currencies[0] + u", qtd, cod_estado, "_s + kind->data.location +
                       u", valor_venda from "_s + kind->data.historyTable + u" order by id"_s);
        QCOMPARE(history.size(), 2);
        // Euro, Bela and Cofre were in no list; setAddMissing let them be added, and their ids are
        // read to check the history row points at them.
        const int euro = db().scalar(u"select id from moeda_utilizada where descricao = 'Euro'"_s).toInt();
        const int bela = db().scalar(u"select id from estado where descricao = 'Bela'"_s).toInt();
        const int cofre = db().scalar(u"select id from localizacao where descricao = 'Cofre'"_s).toInt();
        // 1.234,50 reads as 1234.5 and 07/03/1985 as 7 March 1985. The location id comes back as
        // text, and valor_venda, absent from the file, stays null.
        QCOMPARE(history.rows[0], (db::Row{items.rows[0][0], QDate(1985, 3, 7), 1234.5, euro, 3, bela,
                                           QString::number(cofre), QVariant()}));
        // The last item's history holds the date written 1999-12-31 and no purchase amount.
        QCOMPARE(history.rows[1].mid(0, 3), (db::Row{items.rows[2][0], QDate(1999, 12, 31), QVariant()}));
    }
}

// The same numbers are expected with the catalogue's trigger in place and after it is dropped.
void TestImporter::personalNumbersAsTheFormGivesThem_data()
{
    QTest::addColumn<bool>("trigger");
    QTest::newRow("numbered by the catalogue's trigger") << true;
    QTest::newRow("a catalogue made elsewhere, without it") << false;
}

void TestImporter::personalNumbersAsTheFormGivesThem()
{
    QFETCH(bool, trigger);
    if (!trigger)
        db().executeImmediate(u"drop trigger moeda_num_cod_pessoal"_s);
    const int pt = cat_->addLookup(u"codigo_pessoal"_s, u"PT"_s);
    const int es = cat_->addLookup(u"codigo_pessoal"_s, u"ES"_s);
    // Three earlier coins hold PT numbers 1 to 3, so new PT coins continue at 4 and 5. The
    // banknote numbered 9 under ES does not count for coins, so the first ES coin gets 1.
    for (int n = 1; n <= 3; ++n)
        db().execute(u"insert into moeda (id, descricao_moeda, cod_pessoal, num_cod_pessoal) values (0, ?, ?, ?)"_s,
                     {u"antiga"_s, QString::number(pt), n});
    // Banknotes are numbered apart.
    db().execute(u"insert into nota (id, descricao_nota, cod_pessoal, num_cod_pessoal) values (0, 'n', ?, 9)"_s,
                 {QString::number(es)});
    // pt and PT name the same code. An empty code leaves both code and number null, and Br is
    // added to the list and numbered from 1.
    auto imp = importer(file(utf8("Moeda;Cod. Pessoal\nA;pt\nB;PT\nC;\nD;es\nE;Br\n")));
    imp->open();
    imp->setAddMissing(true);
    imp->write();
    const int br = db().scalar(u"select id from codigo_pessoal where descricao = 'Br'"_s).toInt();
    const db::ResultSet rows =
        db().query(u"select descricao_moeda, cod_pessoal, num_cod_pessoal from moeda where descricao_moeda <> 'antiga' "
                   u"order by id"_s);
    QCOMPARE(rows.size(), 5);
    QCOMPARE(rows.rows[0], (db::Row{u"A"_s, QString::number(pt), 4}));
    QCOMPARE(rows.rows[1], (db::Row{u"B"_s, QString::number(pt), 5}));
    QCOMPARE(rows.rows[2], (db::Row{u"C"_s, QVariant(), QVariant()}));
    QCOMPARE(rows.rows[3], (db::Row{u"D"_s, QString::number(es), 1}));
    QCOMPARE(rows.rows[4], (db::Row{u"E"_s, QString::number(br), 1}));
}

void TestImporter::aRefusedRowLeavesNothingWritten()
{
    // The catalogue refuses the third row: the two before it, their history and the descriptions
    // added for them are undone with it. (What it refuses is data, so that it can change its mind.)
    db().executeImmediate(u"create table recusas (ano varchar(80))"_s);
    db().executeImmediate(
        u"alter table moeda add constraint recusa check (not exists (select 1 from recusas r where r.ano = moeda.ano))"_s);
    db().execute(u"insert into recusas (ano) values ('recusado')"_s);
    const QString path = file(utf8("Moeda;Ano;País;Valor Colecção\nA;1;Macau;1\nB;2;Timor;2\nC;recusado;Goa;3\n"));
    const QList<int> before = counts();
    auto imp = importer(path);
    imp->open();
    imp->setAddMissing(true);
    // The check finds nothing wrong; the refusal comes from the catalogue during write, as a
    // DbError.
    QVERIFY(imp->check().problems.empty());
    QVERIFY_THROWS_EXCEPTION(db::DbError, imp->write());
    // Equal counts mean the first two coins, their history and the added countries Macau and Timor
    // were undone along with the third row.
    QCOMPARE(counts(), before);

    // Once the catalogue takes it, the same importer writes everything, each description once.
    db().execute(u"delete from recusas"_s);
    // With recusas emptied, the same importer writes all three coins. pais holds exactly three
    // countries, so each undone description was added again just once.
    const WriteReport written = imp->write();
    QCOMPARE(written.items, 3);
    QCOMPARE(count(u"pais"_s), 3);
    QCOMPARE(count(u"historico_moeda"_s), 3);
}

void TestImporter::aFileChangedAfterTheCheckIsNotWritten()
{
    const QString path = file(utf8("Moeda;País\nA;Macau\n"));
    auto imp = importer(path);
    imp->open();
    imp->setAddMissing(true);
    QVERIFY(imp->check().problems.empty());
    QTest::qWait(1100); // a later modification time
    // The file is rewritten after a successful check, so write must refuse it; neither the coin
    // nor Macau, allowed by setAddMissing, may be written.
    file(utf8("Moeda;País\nA;Macau\nB;Timor\n"));
    try {
        imp->write();
        QFAIL("imported");
    } catch (const Warning &w) {
        QVERIFY2(w.text().startsWith(u"O ficheiro mudou desde que foi verificado"_s), qPrintable(w.text()));
    }
    QCOMPARE(count(u"moeda"_s), 0);
    QCOMPARE(count(u"pais"_s), 0);
}

void TestImporter::memoryDoesNotGrowWithTheFile()
{
    // 300,000 rows (about 30 MB): checked and written holding one row at a time.
    QByteArray chunk;
    // 1,000 rows of about 100 bytes make a chunk, written 300 times after the header for 300,000
    // data rows.
    for (int i = 0; i < 1000; ++i)
        chunk += "Moeda comemorativa de prata número " + QByteArray::number(i) +
                 ";1950;Portugal;\"Observações; várias\";12,50\r\n";
    const QString path = cat_->folder().filePath(u"muitas.csv"_s);
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("Moeda;Ano;País;Obs;Valor Colecção\r\n");
        for (int i = 0; i < 300; ++i)
            f.write(chunk);
    }
    // Portugal is listed so the check reports no missing description for the country column.
    cat_->addLookup(u"pais"_s, u"Portugal"_s);
    auto imp = importer(path);
    imp->open();
    // The peak is taken after open, so only the check's growth is measured, and it must stay under
    // 16 MiB for a file of about 30 MB.
    const qint64 before = peakKb();
    const CheckReport &report = imp->check();
    QCOMPARE(report.rows, 300000);
    QVERIFY2(!kMemoryMeasured || peakKb() - before < 16 * 1024, qPrintable(QString::number(peakKb() - before)));
}

// Each row runs the talerium-catalogue command with the given options. It expects an exit code,
// lines that must appear in the merged output, and the coin and banknote counts afterwards.
void TestImporter::theCatalogueCommand_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("said");
    QTest::addColumn<int>("coins");
    QTest::addColumn<int>("banknotes");

    const QByteArray rows = utf8("Moeda;País;Valor Colecção;Nº\r\nCruzado;Portugal;12,5;1\r\nPataca;Macau;;2\r\n");
    // Nº fills no field and is listed as not imported. Macau is missing, so without --add-missing
    // the command ends with exit code 1 and writes nothing.
    QTest::newRow("descriptions missing: listed, nothing written")
        << rows << QStringList{u"--kind"_s, u"moedas"_s} << 1
        << QStringList{u"Ficheiro: "_s,
                       u"  Moeda -> Moeda"_s,
                       u"  Valor Colecção -> Valor Colecção (histórico)"_s,
                       u"  Nº -> (não importada)"_s,
                       u"2 moedas para importar, 1 com uma linha de histórico."_s,
                       u"  País (lista PAIS): Macau"_s,
                       u"Com --add-missing são acrescentadas às listas."_s,
                       u"Há uma descrição que não existe nas listas do catálogo."_s}
        << 0 << 0;
    // The kind may also be given as --kind=moedas; with descriptions added, both coins are written
    // and the exit code is 0.
    QTest::newRow("--add-missing: written")
        << rows << QStringList{u"--kind=moedas"_s, u"--add-missing"_s} << 0
        << QStringList{u"Foram importadas 2 moedas, 1 com uma linha de histórico. Descrições acrescentadas às listas: "
                       u"País (lista PAIS): 1."_s}
        << 2 << 0;
    QTest::newRow("banknotes") << utf8("Nota;Ano\nConto;1900\n") << QStringList{u"--kind"_s, u"notas"_s} << 0
                               << QStringList{u"Foram importadas 1 notas, 0 com uma linha de histórico."_s} << 0 << 1;
    // Problems are listed with the file line they are on, and the summary counts 2 lines with 2
    // problems in all.
    QTest::newRow("problems listed")
        << utf8("Moeda;Qtd\nA;x\nB;1\nC;2,5\n") << QStringList{u"--kind"_s, u"moedas"_s} << 1
        << QStringList{u"Linha 2: \"x\" não é um número inteiro (campo \"Qtd (histórico)\")"_s,
                       u"Linha 4: \"2,5\" não é um número inteiro"_s,
                       u"2 linhas do ficheiro têm problemas (2 no total)."_s}
        << 0 << 0;
    QTest::newRow("an empty file") << QByteArray() << QStringList{u"--kind"_s, u"moedas"_s} << 1
                                   << QStringList{u"está vazio"_s} << 0 << 0;
    // Without --kind the usage line is printed and the exit code is 2.
    QTest::newRow("no kind: wrong use") << rows << QStringList{} << 2
                                        << QStringList{u"Uso: talerium-catalogue import CATÁLOGO FICHEIRO.csv --kind "
                                                       u"moedas|notas [--add-missing]"_s}
                                        << 0 << 0;
}

void TestImporter::theCatalogueCommand()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, options);
    QFETCH(int, exitCode);
    QFETCH(QStringList, said);
    QFETCH(int, coins);
    QFETCH(int, banknotes);
    cat_->addLookup(u"pais"_s, u"Portugal"_s);
    const QString path = file(bytes);
    // The command's embedded engine takes the file for itself while it runs.
    db().disconnect();
    app_->disconnect();
    QProcess command;
    command.setProcessChannelMode(QProcess::MergedChannels);
    // The command is found next to the test binary. Its output is decoded with the local 8-bit
    // codec and only checked for containing each expected line, so other lines and their order do
    // not matter.
    command.start(QCoreApplication::applicationDirPath() + u"/talerium-catalogue"_s,
                  QStringList{u"import"_s, cat_->path(), path} + options);
    QVERIFY(command.waitForFinished(120000));
    const QString output = QString::fromLocal8Bit(command.readAll());
    QCOMPARE(command.exitCode(), exitCode);
    for (const QString &line : said)
        QVERIFY2(output.contains(line), qPrintable(output));
    QCOMPARE(count(u"moeda"_s), coins);
    QCOMPARE(count(u"nota"_s), banknotes);
}

QTEST_GUILESS_MAIN(TestImporter)
#include "tst_importer.moc"
