// The starting lists of a new catalogue: the .mo reader, the ISO lists, seeding a real catalogue
// and the talerium-catalogue command.

#include "data/catalogue/catalogue.h"
#include "data/catalogue/seed.h"
#include "tests/support/testcatalogue.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

using namespace tal;

namespace {

using MoEntries = QList<QPair<QByteArray, QByteArray>>;

/// A GNU .mo file holding `entries`, in either byte order.
QByteArray makeMo(const MoEntries &entries, bool bigEndian)
{
    // The header and both index tables are built in `out`, and the string pool is appended after
    // them, so every offset must point past the tables.
    QByteArray out;
    // Every 32-bit field goes through `put`, so the same entries give a file in either byte order
    // and the reader must handle both layouts.
    auto put = [&](quint32 v) {
        char b[4];
        if (bigEndian)
            qToBigEndian(v, b);
        else
            qToLittleEndian(v, b);
        out.append(b, 4);
    };
    const auto n = quint32(entries.size());
    // The header is seven 32-bit words (28 bytes). Next come the originals table and then the
    // translations table, each n pairs of (length, offset) at 8 bytes a pair, and then the
    // strings. With n = 1: originals at 28, translations at 36, strings at 44.
    const quint32 originals = 28, translations = originals + 8 * n, strings = translations + 8 * n;
    // This is the .mo magic number. It is written in the chosen order, so a reader can tell the
    // file's byte order from its first word.
    put(0x950412de);
    // The format revision, 0.
    put(0);
    put(n);
    put(originals);
    put(translations);
    put(0); // no hash table
    put(0);
    QByteArray pool;
    QList<quint32> lengths, offsets;
    // All originals are laid out first (side 0), then all translations (side 1). `lengths` and
    // `offsets` therefore hold the originals table followed by the translations table, in entry
    // order.
    for (int side = 0; side < 2; ++side)
        for (const auto &e : entries) {
            const QByteArray &s = side == 0 ? e.first : e.second;
            lengths.append(quint32(s.size()));
            // Offsets count from the start of the file. With one entry, "Germany" sits at 44 and
            // "Alemanha" at 44 + 7 + 1 = 52.
            offsets.append(strings + quint32(pool.size()));
            pool += s;
            // Each string is followed by a NUL that its stored length does not count.
            pool += '\0';
        }
    // The two tables are adjacent, so writing the pairs in order fills the originals at 28 and the
    // translations at 28 + 8n.
    for (int i = 0; i < lengths.size(); ++i) {
        put(lengths[i]);
        put(offsets[i]);
    }
    return out + pool;
}

// The test run stops with qFatal if the file cannot be written in full, since no check can go on
// without its input.
QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &content)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// Returns the first column of every result row as text, in the order the query returns the rows.
QStringList column(db::Connection &c, const QString &sql)
{
    QStringList out;
    for (const db::Row &row : c.query(sql).rows)
        out.append(row.value(0).toString());
    return out;
}

// The command is looked for in the same folder as the test executable.
QString catalogueCommand()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/talerium-catalogue");
}

} // namespace

class TestSeed : public QObject {
    Q_OBJECT

private slots:
    void moReader_data();
    void moReader();
    void moReaderRefusesBrokenFiles_data();
    void moReaderRefusesBrokenFiles();
    void isoListsInPortuguese();
    void isoListsFallBackToEnglish();
    void seedFillsEveryLookupTable();
    void seedTwiceAddsNothing();
    void command();
    void commandEmpty();
};

// Both rows read the same entries; only the byte order of the file differs.
void TestSeed::moReader_data()
{
    QTest::addColumn<bool>("bigEndian");
    QTest::newRow("little-endian") << false;
    QTest::newRow("big-endian") << true;
}

void TestSeed::moReader()
{
    QFETCH(bool, bigEndian);
    // Besides two plain translations, the file holds an empty-msgid header, a context entry, a
    // plural entry with a NUL inside each side, and an empty translation.
    const MoEntries entries = {
        {"", "Content-Type: text/plain; charset=UTF-8\n"},
        {"Germany", "Alemanha"},
        {"Sao Tome and Principe", "S\xc3\xa3o Tom\xc3\xa9 e Pr\xc3\xad"
                                  "ncipe"},
        {QByteArray("menu\x04Open"), "Abrir"},                            // with a context
        {QByteArray("coin\0coins", 10), QByteArray("moeda\0moedas", 12)}, // plural forms
        {"Untranslated", ""},
    };
    QTemporaryDir dir;
    const auto messages = catalogue::readMoFile(writeFile(dir, QStringLiteral("x.mo"), makeMo(entries, bigEndian)));
    // Only the two plain translated entries are kept. The header, context, plural and untranslated
    // entries do not appear in the result.
    QCOMPARE(messages.size(), 2);
    QCOMPARE(messages.value(QStringLiteral("Germany")), QStringLiteral("Alemanha"));
    // The translation's UTF-8 bytes come back decoded as accented text.
    QCOMPARE(messages.value(QStringLiteral("Sao Tome and Principe")), QStringLiteral("São Tomé e Príncipe"));
    // A missing file reads as no messages, whereas a malformed file throws.
    QVERIFY(catalogue::readMoFile(dir.filePath(QStringLiteral("absent.mo"))).isEmpty());
}

void TestSeed::moReaderRefusesBrokenFiles_data()
{
    QTest::addColumn<QByteArray>("content");
    // `good` is a valid one-entry little-endian file of 61 bytes (44 of header and tables plus 17
    // of strings), which each row breaks in its own way.
    const QByteArray good = makeMo({{"Germany", "Alemanha"}}, false);
    QTest::newRow("not a .mo file") << QByteArray("msgid \"Germany\"\nmsgstr \"Alemanha\"\n");
    // 20 bytes is shorter than the 28-byte header.
    QTest::newRow("header only, cut short") << good.left(20);
    // Keeping 55 of 61 bytes leaves "Germany\0Ale", which cuts the translation string short.
    QTest::newRow("string table cut short") << good.left(good.size() - 6);
    QByteArray pastEnd = good;
    // Byte 28 starts the originals table and +4 skips the first length, so this overwrites the
    // first offset with 1000, far past the 61-byte file. Little-endian matches `good`'s order.
    qToLittleEndian(quint32(1000), pastEnd.data() + 28 + 4); // first original's offset beyond the file
    QTest::newRow("offset past the end") << pastEnd;
}

void TestSeed::moReaderRefusesBrokenFiles()
{
    QFETCH(QByteArray, content);
    QTemporaryDir dir;
    // Every malformed input must throw std::runtime_error.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                             catalogue::readMoFile(writeFile(dir, QStringLiteral("x.mo"), content)));
}

void TestSeed::isoListsInPortuguese()
{
    // With no arguments the real ISO lists and their Portuguese translations are read.
    const QStringList countries = catalogue::countryNames();
    // On failure the message shows the count actually read.
    QVERIFY2(countries.size() > 240, qPrintable(QString::number(countries.size())));
    for (const char *name :
         {"Portugal", "Brasil", "Alemanha", "Moçambique", "São Tomé e Príncipe", "Coreia do Sul", "Bolívia", "Espanha"})
        QVERIFY2(countries.contains(QString::fromUtf8(name)), name);
    // The English name is replaced by its translation, not listed beside it.
    QVERIFY(!countries.contains(QStringLiteral("Germany")));
    // sorted as Portuguese is read: the accented initial sits with its letter
    QVERIFY(countries.indexOf(QStringLiteral("Áustria")) < countries.indexOf(QStringLiteral("Bélgica")));

    // Currency names carry their ISO code in parentheses, which the filters below rely on.
    const QStringList currencies = catalogue::currencyNames();
    for (const char *name : {"Euro (EUR)", "Real brasileiro (BRL)", "Libra esterlina (GBP)", "Dólar americano (USD)",
                             "Metical moçambicano (MZN)", "Escudo português (PTE)"})
        QVERIFY2(currencies.contains(QString::fromUtf8(name)), name);
    // metals, funds and "no currency" are not money a piece is struck in
    for (const QString &code : {QStringLiteral("XAU"), QStringLiteral("XXX"), QStringLiteral("XTS"),
                                QStringLiteral("BOV"), QStringLiteral("XDR")})
        QVERIFY2(currencies.filter(QLatin1Char('(') + code + QLatin1Char(')')).isEmpty(), qPrintable(code));
    // two codes share a name ("Bolívar Soberano"): the code keeps both apart
    QCOMPARE(currencies.filter(QStringLiteral("(VE")).size(), 2);
}

// IsoSources lets each list and translation file be pointed elsewhere separately.
void TestSeed::isoListsFallBackToEnglish()
{
    QTemporaryDir dir;
    catalogue::IsoSources sources;
    // This translation file holds only Germany, so that one name is translated and every other
    // country keeps its English name.
    sources.countriesMo = writeFile(dir, QStringLiteral("c.mo"), makeMo({{"Germany", "Alemanha"}}, false));
    // With no currency translation file, the currency names stay English instead of failing.
    sources.currenciesMo = dir.filePath(QStringLiteral("absent.mo"));
    const QStringList countries = catalogue::countryNames(sources);
    QVERIFY(countries.contains(QStringLiteral("Alemanha")));
    QVERIFY(countries.contains(QStringLiteral("Brazil")));
    QVERIFY(countries.contains(QStringLiteral("South Korea"))); // the common name, not "Korea, Republic of"
    QVERIFY(catalogue::currencyNames(sources).contains(QStringLiteral("Pound Sterling (GBP)")));

    // A missing list file is an error, unlike a missing translation file.
    sources.countriesJson = dir.filePath(QStringLiteral("absent.json"));
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, catalogue::countryNames(sources));
}

void TestSeed::seedFillsEveryLookupTable()
{
    // Each test gets a fresh catalogue of its own.
    test::TestCatalogue catalogue;
    db::Connection &c = catalogue.connection();
    const auto lists = catalogue::seedLists();
    // 15 lookup lists: adding or removing one from seedLists must change this count.
    QCOMPARE(int(lists.size()), 15);
    catalogue::seed(c);

    for (const catalogue::SeedList &list : lists) {
        // every entry comes back exactly as meant, accents included, each under its own fresh key
        const db::ResultSet rows =
            c.query(QStringLiteral("select id, descricao from ") + list.table + QStringLiteral(" order by id"));
        QStringList stored;
        QSet<int> keys;
        for (const db::Row &row : rows.rows) {
            QVERIFY2(row[0].toInt() > 0, qPrintable(list.table));
            keys.insert(row[0].toInt());
            stored.append(row[1].toString());
        }
        // Each list has at least 6 entries.
        QVERIFY2(stored.size() >= 6, qPrintable(list.table));
        // Counting distinct keys against rows proves that no key repeats.
        QCOMPARE(keys.size(), stored.size());
        QCOMPARE(stored, list.entries);
        // Case-folding catches entries that differ only in case, which seeding treats as the same
        // entry.
        QSet<QString> folded;
        for (const QString &s : std::as_const(stored))
            folded.insert(s.toCaseFolded());
        QVERIFY2(folded.size() == stored.size(), qPrintable(list.table + QStringLiteral(": repeated entry")));
    }
    QVERIFY(column(c, QStringLiteral("select descricao from estado"))
                .contains(QStringLiteral("Muito Bem Conservada (MBC)")));
    QVERIFY(column(c, QStringLiteral("select descricao from moeda_cunhagem")).contains(QStringLiteral("Euro (EUR)")));

    // Seeding also adds a single administrator with no password and all three permissions set to
    // 1.
    const db::ResultSet users = c.query(QStringLiteral(
        "select nome, password_utilizador, inserir_dados, editar_dados, eliminar_dados from utilizador"));
    QCOMPARE(users.size(), 1);
    const db::Row &admin = users.rows.front();
    QCOMPARE(admin[0].toString(), QStringLiteral("Administrador"));
    QVERIFY(admin[1].isNull());
    QCOMPARE(admin[2].toInt(), 1);
    QCOMPARE(admin[3].toInt(), 1);
    QCOMPARE(admin[4].toInt(), 1);
}

void TestSeed::seedTwiceAddsNothing()
{
    test::TestCatalogue catalogue;
    db::Connection &c = catalogue.connection();
    // an entry the collector already has, written differently, is not added again
    c.execute(QStringLiteral("insert into pais (id, descricao) values (0, ?)"), {QStringLiteral("PORTUGAL")});
    // With a user already present, no administrator is added.
    c.execute(QStringLiteral("insert into utilizador (cod_utilizador, nome) values (0, ?)"), {QStringLiteral("Ana")});

    // SeedReport pairs each table with the number of rows added. Its last pair is utilizador.
    const catalogue::SeedReport first = catalogue::seed(c);
    const int countries = c.scalar(QStringLiteral("select count(*) from pais")).toInt();
    // The total equals the list size, so the existing "PORTUGAL" stood in for the list's
    // "Portugal" and was not duplicated.
    QCOMPARE(countries, int(catalogue::countryNames().size()));
    QCOMPARE(c.scalar(QStringLiteral("select count(*) from pais where upper(descricao) = 'PORTUGAL'")).toInt(), 1);
    QCOMPARE(column(c, QStringLiteral("select nome from utilizador")), QStringList{QStringLiteral("Ana")});
    // The user table is reported with 0 added.
    QCOMPARE(first.back(), std::make_pair(QStringLiteral("utilizador"), 0));

    // A second run adds nothing to any table.
    for (const auto &[table, added] : catalogue::seed(c))
        QVERIFY2(added == 0, qPrintable(table));
    QCOMPARE(c.scalar(QStringLiteral("select count(*) from pais")).toInt(), countries);
}

void TestSeed::command()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("novo.fdb"));
    QProcess run;
    run.start(catalogueCommand(), {path});
    // Creating and seeding the file may take up to 120000 ms.
    QVERIFY(run.waitForFinished(120000));
    // The command's error output becomes the failure message.
    QVERIFY2(run.exitCode() == 0, run.readAllStandardError().constData());
    // The command names the file it created on standard output.
    QVERIFY(QString::fromLocal8Bit(run.readAllStandardOutput()).contains(path));

    {
        // The block closes this connection before the command is started again on the same file.
        db::Connection c;
        c.setDatabase(path);
        QVERIFY(c.scalar(QStringLiteral("select count(*) from pais")).toInt() > 240);
        QCOMPARE(c.scalar(QStringLiteral("select nome from utilizador")).toString(), QStringLiteral("Administrador"));
    }

    // an existing file is never overwritten
    const qint64 size = QFileInfo(path).size();
    // Run again on the same path, the command must fail, name the path on standard error and leave
    // the file's size unchanged.
    run.start(catalogueCommand(), {path});
    QVERIFY(run.waitForFinished(120000));
    QVERIFY(run.exitCode() != 0);
    QVERIFY(QString::fromLocal8Bit(run.readAllStandardError()).contains(path));
    QCOMPARE(QFileInfo(path).size(), size);

    // a failure from the engine comes back as its text and a nonzero code
    run.start(catalogueCommand(), {dir.filePath(QStringLiteral("no/such/folder/x.fdb"))});
    // A path inside folders that do not exist makes the engine fail, and its text reaches standard
    // error.
    QVERIFY(run.waitForFinished(120000));
    QVERIFY(run.exitCode() != 0);
    QVERIFY(!run.readAllStandardError().trimmed().isEmpty());
}

void TestSeed::commandEmpty()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("vazio.fdb"));
    QProcess run;
    // --empty creates the schema without seeding any rows.
    run.start(catalogueCommand(), {QStringLiteral("--empty"), path});
    QVERIFY(run.waitForFinished(120000));
    QVERIFY2(run.exitCode() == 0, run.readAllStandardError().constData());
    db::Connection c;
    c.setDatabase(path);
    QCOMPARE(c.scalar(QStringLiteral("select count(*) from pais")).toInt(), 0);
    QCOMPARE(c.scalar(QStringLiteral("select count(*) from utilizador")).toInt(), 0);
    // the schema is all there: a row goes in and gets its key
    c.execute(QStringLiteral("insert into moeda (id, descricao_moeda) values (0, ?)"), {QStringLiteral("Teste")});
    // The row is inserted with id 0 and stored with id 1, so the schema assigns the key.
    QCOMPARE(c.scalar(QStringLiteral("select id from moeda")).toInt(), 1);
}

QTEST_GUILESS_MAIN(TestSeed)
#include "tst_seed.moc"
