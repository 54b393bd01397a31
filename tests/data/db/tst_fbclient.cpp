// The Firebird layer against real catalogues: keys, text encoding, parameters, errors.
#include "data/catalogue/catalogue.h"
#include "data/db/cp1252.h"
#include "data/db/errors.h"
#include "data/db/fbclient.h"
#include "tests/support/testcatalogue.h"

#include <QDate>
#include <ibase.h>
#include <QTest>

using namespace tal;

// Qt Test runs each private slot as a test function in declaration order, and a slot ending in
// _data supplies the rows for the slot of the same name without that suffix, which then runs once
// per row.
class TestFbClient : public QObject {
    Q_OBJECT

private slots:
    void keysAreAssignedInEveryTable();
    void windows1252RoundTrip();
    void textTheCatalogueCannotHoldIsRefused();
    void everyParameterType();
    void everyColumnTypeReadsBack_data();
    void everyColumnTypeReadsBack();
    void missingFileReportsIoError();
    void tooLongValueIsRefusedByTheServer();
    void splitScriptHonoursSetTerm();
    void transactionCommitsOrRollsBackAsAWhole();
    void serverNamedInMessages_data();
    void serverNamedInMessages();
};

// Finds every user table from the server's own catalogue, checks that the expected tables exist,
// then inserts 0 twice into each table's key column to prove the server replaces it with a fresh,
// growing number.
void TestFbClient::keysAreAssignedInEveryTable()
{
    test::TestCatalogue cat;
    auto &c = cat.connection();
    // Firebird keeps relation names in fixed-width CHAR columns padded with spaces, so they are
    // trimmed before being compared with the plain names below.
    const auto tables = c.query(QStringLiteral("select trim(rdb$relation_name) from rdb$relations "
                                               "where rdb$system_flag = 0 order by 1"));
    QStringList names;
    for (const auto &row : tables.rows)
        names << row[0].toString();
    // The items, their histories, the fifteen lookup lists, contacts and users are there; a table
    // added later is checked with them.
    const QStringList known = QStringLiteral("MOEDA NOTA HISTORICO_MOEDA HISTORICO_NOTA EPOCA FORMATO MATERIAL ESTADO "
                                             "PAIS COMPLEMENTO COLECCAO SITUACAO LOCAL_AQUISICAO MOEDA_UTILIZADA "
                                             "LOCALIZACAO CODIGO_PESSOAL COR VALOR_CUNHAGEM MOEDA_CUNHAGEM CONTACTOS "
                                             "UTILIZADOR")
                                  .split(QLatin1Char(' '));
    for (const QString &table : known)
        QVERIFY2(names.contains(table), qPrintable(table));
    // Every numbered table (a key column ID, or COD_UTILIZADOR for the users) numbers its rows; the
    // photo tables are keyed by their content and not numbered.
    const auto numbered = c.query(QStringLiteral("select trim(rdb$relation_name), trim(rdb$field_name) "
                                                 "from rdb$relation_fields where rdb$system_flag = 0 and "
                                                 "rdb$field_name in ('ID', 'COD_UTILIZADOR') order by 1"));
    // This only compares counts: if every known table has a key column, there are at least as many
    // (table, key) rows as known names. Rows beyond that come from tables not in the list.
    QVERIFY(numbered.rows.size() >= size_t(known.size()));
    for (const auto &row : numbered.rows) {
        const QString table = row[0].toString();
        const QString key = row[1].toString();
        // Table names come from the server's own list, never from input.
        const QString insert = QStringLiteral("insert into %1 (%2) values (?) returning %2").arg(table, key);
        // If nothing comes back, value(0) yields an invalid QVariant, which reads as 0. The check
        // below then fails instead of crashing.
        const int first = c.execute(insert, {0}).returning.value(0).toInt();
        const int second = c.execute(insert, {0}).returning.value(0).toInt();
        // A key of 0 written by the client must come back positive, and a second insert must get a
        // larger one, for example 1 then 2.
        QVERIFY2(first > 0 && second > first, qPrintable(table));
    }
}

void TestFbClient::windows1252RoundTrip()
{
    test::TestCatalogue cat;
    auto &c = cat.connection();
    const QStringList words{QStringLiteral("Colecção"), QStringLiteral("País"), QStringLiteral("Época"),
                            QStringLiteral("€ – “aspas”")};
    // Each row is inserted with id 0 and gets an increasing key, so ordering by id below returns
    // the words in the order they were written.
    for (const QString &w : words)
        c.execute(QStringLiteral("insert into pais (id, descricao) values (0, ?)"), {w});
    const auto rows = c.query(QStringLiteral("select descricao from pais order by id"));
    QCOMPARE(rows.size(), words.size());
    for (int i = 0; i < words.size(); ++i)
        QCOMPARE(rows.rows[size_t(i)][0].toString(), words[i]);
    // Stored as single Windows-1252 bytes: ç is 0xE7, ã 0xE3, € 0x80.
    const auto bytes = c.query(QStringLiteral("select octet_length(descricao), ascii_val(substring(descricao from 6 "
                                              "for 1)), ascii_val(substring(descricao from 7 for 1)) from pais "
                                              "where descricao starting with 'Colec'"));
    // "Colecção" is 8 characters, and an octet length of 8 shows one byte per character. Character
    // 6 is ç and character 7 is ã.
    QCOMPARE(bytes.rows[0][0].toInt(), 8);
    QCOMPARE(bytes.rows[0][1].toInt(), 0xE7);
    QCOMPARE(bytes.rows[0][2].toInt(), 0xE3);
    // The euro sign is sent here as a parameter, so this checks the client's own encoding rather
    // than a literal in the SQL text.
    QCOMPARE(c.scalar(QStringLiteral("select ascii_val(descricao) from pais where descricao starting with ?"),
                      {QStringLiteral("€")})
                 .toInt(),
             0x80);
    // The five bytes Windows-1252 leaves undefined still read back as they were written.
    c.executeImmediate(QStringLiteral("insert into pais (id, descricao) values (0, 'x' || ascii_char(129) || "
                                      "ascii_char(141) || ascii_char(143) || ascii_char(144) || ascii_char(157))"));
    const QString odd =
        c.scalar(QStringLiteral("select descricao from pais where descricao starting with 'x'")).toString();
    // The old value is used in the where clause, so the update only matches if the text read back
    // converts to exactly the stored bytes.
    c.execute(QStringLiteral("update pais set descricao = ? where descricao = ?"),
              {QString(odd + QLatin1Char('y')), odd});
    // 'x', the five odd bytes and the appended 'y' make 7. A value still at 6 would mean the where
    // clause matched nothing.
    QCOMPARE(
        c.scalar(QStringLiteral("select octet_length(descricao) from pais where descricao starting with 'x'")).toInt(),
        7);
}

void TestFbClient::textTheCatalogueCannotHoldIsRefused()
{
    test::TestCatalogue cat;
    auto &c = cat.connection();
    // Nothing is ever stored as '?': a character outside Windows-1252 stops the statement.
    QVERIFY_THROWS_EXCEPTION(db::DbError, c.execute(QStringLiteral("insert into pais (id, descricao) values (0, ?)"),
                                                    {QStringLiteral("Ελλάδα")}));
    // Only characters outside Windows-1252 are listed, once each, in first-seen order and
    // separated by spaces. "Dracma" and ç are dropped, the repeated λ appears once, and the emoji
    // stays a single entry.
    QCOMPARE(db::Cp1252::unrepresentable(QStringLiteral("Dracma Ελλάδα 🙂 ç")),
             QStringLiteral("Ε λ ά δ α 🙂"));
    // A text longer than a parameter can carry is refused whole, never cut to its last 16 bits.
    QVERIFY_THROWS_EXCEPTION(db::DbError, c.execute(QStringLiteral("update contactos set obs = obs where nome = ?"),
                                                    {QString(65537, QLatin1Char('a'))}));
    // The table is still empty, so the insert refused at the top left no row behind.
    QCOMPARE(c.scalar(QStringLiteral("select count(*) from pais")).toInt(), 0);
}

void TestFbClient::everyParameterType()
{
    test::TestCatalogue cat;
    auto &c = cat.connection();
    // The memo is 5003 characters, with non-ASCII characters placed after the first 5000 so that
    // the end of a long value is checked too.
    const QString memo = QString(5000, QLatin1Char('x')) + QStringLiteral("ção");
    const int coin =
        c.execute(QStringLiteral("insert into moeda (id) values (0) returning id")).returning.value(0).toInt();
    // One parameter of each kind: int, a leap-day QDate, double, QString, and a null QVariant for
    // qtd.
    const int id = c.execute(QStringLiteral("insert into historico_moeda (id, cod_moeda, data_aquisicao, valor_compra, "
                                            "localizacao_moeda, qtd) values (0, ?, ?, ?, ?, ?) returning id"),
                             {coin, QDate(2024, 2, 29), 12.5, QStringLiteral("12"), QVariant()})
                       .returning.value(0)
                       .toInt();
    const auto r = c.query(QStringLiteral("select * from historico_moeda where id = ?"), {id});
    // Columns are looked up by the upper-case names the server reports.
    QCOMPARE(r.rows[0][r.indexOf(QStringLiteral("COD_MOEDA"))].toInt(), coin);
    QCOMPARE(r.rows[0][r.indexOf(QStringLiteral("DATA_AQUISICAO"))].toDate(), QDate(2024, 2, 29));
    QCOMPARE(r.rows[0][r.indexOf(QStringLiteral("VALOR_COMPRA"))].toDouble(), 12.5);
    QVERIFY(r.rows[0][r.indexOf(QStringLiteral("QTD"))].isNull());
    // columns is reached through a pointer, and each entry carries the declared length of a text
    // column, here 200.
    QCOMPARE((*r.columns)[size_t(r.indexOf(QStringLiteral("LOCALIZACAO_MOEDA")))].length, 200);
    // A text code column compared with the code as a number and as quoted text.
    QCOMPARE(c.query(QStringLiteral("select id from historico_moeda where localizacao_moeda = 12")).size(), 1);
    QCOMPARE(c.query(QStringLiteral("select id from historico_moeda where localizacao_moeda = ?"), {12}).size(), 1);

    const int contact = c.execute(QStringLiteral("insert into contactos (id, nome, obs) values (0, ?, ?) returning id"),
                                  {QStringLiteral("Ana"), memo})
                            .returning.value(0)
                            .toInt();
    QCOMPARE(c.scalar(QStringLiteral("select obs from contactos where id = ?"), {contact}).toString(), memo);
}

void TestFbClient::everyColumnTypeReadsBack_data()
{
    // length is the declared size of char and varchar results and 0 for every other type; type is
    // a db::ColumnType stored as int.
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QVariantList>("params");
    QTest::addColumn<QVariant>("expected");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("length");
    using T = db::ColumnType;
    const QString longText = QString(40000, QLatin1Char('x')) + QStringLiteral("ção");
    // The explicit size keeps the leading NUL, which the literal would otherwise end at.
    const QByteArray bytes("\x00\x01\x80\xff", 4);
    const QDateTime stamp(QDate(2024, 2, 29), QTime(23, 59, 58, 120));
    QTest::newRow("smallint") << QStringLiteral("cast(? as smallint)") << QVariantList{7} << QVariant(7)
                              << int(T::Integer) << 0;
    QTest::newRow("integer from bool") << QStringLiteral("cast(? as integer)") << QVariantList{true} << QVariant(1)
                                       << int(T::Integer) << 0;
    QTest::newRow("integer from text") << QStringLiteral("cast(? as integer)") << QVariantList{QStringLiteral("42")}
                                       << QVariant(42) << int(T::Integer) << 0;
    // 2^40 does not fit in 32 bits, so this row only passes if the value travels as 64-bit.
    QTest::newRow("bigint") << QStringLiteral("cast(? as bigint)") << QVariantList{qint64(1) << 40}
                            << QVariant(qint64(1) << 40) << int(T::BigInt) << 0;
    // Numerics stored on 16-, 32- and 64-bit integers all come back as Double, whatever their
    // scale.
    QTest::newRow("numeric on smallint") << QStringLiteral("cast(? as numeric(4,1))") << QVariantList{12.5}
                                         << QVariant(12.5) << int(T::Double) << 0;
    QTest::newRow("numeric on integer") << QStringLiteral("cast(? as numeric(9,2))") << QVariantList{-1234.25}
                                        << QVariant(-1234.25) << int(T::Double) << 0;
    QTest::newRow("numeric on bigint") << QStringLiteral("cast(? as numeric(18,4))") << QVariantList{123456789.0625}
                                       << QVariant(123456789.0625) << int(T::Double) << 0;
    QTest::newRow("float") << QStringLiteral("cast(? as float)") << QVariantList{0.5f} << QVariant(0.5)
                           << int(T::Double) << 0;
    QTest::newRow("double") << QStringLiteral("cast(? as double precision)") << QVariantList{-2.75} << QVariant(-2.75)
                            << int(T::Double) << 0;
    QTest::newRow("date") << QStringLiteral("cast(? as date)") << QVariantList{QDate(2024, 2, 29)}
                          << QVariant(QDate(2024, 2, 29)) << int(T::Date) << 0;
    // No parameter is used here. The literal's four fractional digits, .2500, must come back as
    // 250 milliseconds.
    QTest::newRow("time") << QStringLiteral("cast('13:45:07.2500' as time)") << QVariantList{}
                          << QVariant(QTime(13, 45, 7, 250)) << int(T::Time) << 0;
    QTest::newRow("timestamp") << QStringLiteral("cast(? as timestamp)") << QVariantList{stamp} << QVariant(stamp)
                               << int(T::Timestamp) << 0;
    // CHAR(6) pads "ab" with spaces, but the value reads back trimmed while the column still
    // reports length 6.
    QTest::newRow("char, padding dropped") << QStringLiteral("cast(? as char(6))") << QVariantList{QStringLiteral("ab")}
                                           << QVariant(QStringLiteral("ab")) << int(T::Text) << 6;
    QTest::newRow("varchar") << QStringLiteral("cast(? as varchar(10))") << QVariantList{QStringLiteral("Época €")}
                             << QVariant(QStringLiteral("Época €")) << int(T::Text) << 10;
    // A QByteArray parameter is sent as raw bytes, and the single byte 0xE7 reads back as ç.
    QTest::newRow("varchar from bytes") << QStringLiteral("cast(? as varchar(4))") << QVariantList{QByteArray("\xe7")}
                                        << QVariant(QStringLiteral("ç")) << int(T::Text) << 4;
    // A column declared as UTF-8 can hold Greek, which the catalogue's own text columns refuse.
    QTest::newRow("varchar utf8") << QStringLiteral("cast(? as varchar(10) character set utf8)")
                                  << QVariantList{QStringLiteral("Ελλάδα")} << QVariant(QStringLiteral("Ελλάδα"))
                                  << int(T::Text) << 10;
    QTest::newRow("boolean") << QStringLiteral("(? = 3)") << QVariantList{3} << QVariant(true) << int(T::Boolean) << 0;
    QTest::newRow("text blob") << QStringLiteral("cast(? as blob sub_type text)") << QVariantList{longText}
                               << QVariant(longText) << int(T::TextBlob) << 0;
    QTest::newRow("binary blob") << QStringLiteral("cast(? as blob sub_type binary)") << QVariantList{bytes}
                                 << QVariant(bytes) << int(T::Blob) << 0;
    // A null parameter reads back as an invalid QVariant, while the column still reports Integer.
    QTest::newRow("null") << QStringLiteral("cast(? as integer)") << QVariantList{QVariant()} << QVariant()
                          << int(T::Integer) << 0;
}

void TestFbClient::everyColumnTypeReadsBack()
{
    QFETCH(QString, expression);
    QFETCH(QVariantList, params);
    QFETCH(QVariant, expected);
    QFETCH(int, type);
    QFETCH(int, length);
    test::TestCatalogue cat;
    // rdb$database always has exactly one row, so each expression yields one value.
    const auto r = cat.connection().query(QStringLiteral("select %1 from rdb$database").arg(expression), params);
    QCOMPARE(r.size(), 1);
    const QVariant &value = r.rows[0][0];
    // QVariant equality can treat different numeric types as equal, so the type is checked
    // separately, for example to tell a bool true apart from an int 1.
    QCOMPARE(value.typeId(), expected.typeId());
    QCOMPARE(value, expected);
    QCOMPARE(int((*r.columns)[0].type), type);
    QCOMPARE((*r.columns)[0].length, length);
}

void TestFbClient::missingFileReportsIoError()
{
    QTemporaryDir dir;
    // The connection is never opened explicitly; the first query has to attach, and that attach is
    // what fails.
    db::Connection c;
    c.setDatabase(dir.filePath(QStringLiteral("nothing-here.fdb")));
    int seen = 0;
    // The callback records the code of an error that is also thrown, so both paths are checked.
    c.onError = [&](const db::DbError &e) { seen = e.code(); };
    try {
        c.query(QStringLiteral("select 1 from rdb$database"));
        QFAIL("attached to a missing file");
    } catch (const db::DbError &e) {
        QCOMPARE(e.code(), db::kIscIoError);
        QVERIFY(!e.text().isEmpty());
    }
    QCOMPARE(seen, db::kIscIoError);
    // A failed attach must not leave the connection marked as open.
    QVERIFY(!c.isConnected());
}

void TestFbClient::tooLongValueIsRefusedByTheServer()
{
    test::TestCatalogue cat;
    try {
        // The value is 51 characters and the column holds 50, so the server must refuse it rather
        // than the client cutting it short.
        cat.connection().execute(QStringLiteral("insert into contactos (id, contacto1) values (0, ?)"),
                                 {QString(51, QLatin1Char('9'))});
        QFAIL("a 51-character value went into a 50-character column");
    } catch (const db::DbError &e) {
        QVERIFY2(e.text().contains(QLatin1String("truncation")), qPrintable(e.text()));
    }
    // The refused insert left no row.
    QCOMPARE(cat.connection().scalar(QStringLiteral("select count(*) from contactos")).toInt(), 0);
}

void TestFbClient::transactionCommitsOrRollsBackAsAWhole()
{
    test::TestCatalogue cat;
    auto &c = cat.connection();
    const QString insert = QStringLiteral("insert into cor (id, descricao) values (0, ?) returning id");
    const QString count = QStringLiteral("select count(*) from cor");

    // Statements inside see each other's writes; the whole is committed when the work returns.
    c.inTransaction({QStringLiteral("COR")}, [&](db::Transaction &t) {
        t.execute(insert, {QStringLiteral("Azul")});
        QCOMPARE(t.query(count).rows.front().value(0).toInt(), 1);
        // The connection's own statements run outside the open transaction, so they do not yet see
        // its uncommitted row.
        QCOMPARE(c.scalar(count).toInt(), 0); // not yet committed
    });
    QCOMPARE(c.scalar(count).toInt(), 1);

    // Any throw rolls back everything written inside, and goes on to the caller as it was thrown
    // (a type of the work's own, which no database error can pass for).
    struct Stop {};
    bool thrown = false;
    try {
        // An empty table list is accepted as well.
        c.inTransaction({}, [&](db::Transaction &t) {
            t.execute(insert, {QStringLiteral("Verde")});
            throw Stop();
        });
    } catch (const Stop &) {
        thrown = true;
    }
    QVERIFY(thrown);
    // Still 1: "Verde" was rolled back along with the transaction.
    QCOMPARE(c.scalar(count).toInt(), 1);
}

void TestFbClient::splitScriptHonoursSetTerm()
{
    // The comment line, both SET TERM lines and COMMIT produce no parts, leaving the create table
    // and the whole trigger.
    const auto parts = catalogue::splitScript(QStringLiteral("-- note\ncreate table a (x int);\nSET TERM ^ ;\n"
                                                             "create trigger t for a before insert as\nbegin\n"
                                                             "  new.x = 1;\nend^\nSET TERM ; ^\nCOMMIT;\n"));
    QCOMPARE(parts.size(), 2);
    // The trigger's ^ terminator is stripped, while the semicolons inside its body are kept, as
    // the next check shows.
    QVERIFY(parts[1].endsWith(QLatin1String("end")));
    QVERIFY(parts[1].contains(QLatin1String("new.x = 1;")));
}

void TestFbClient::serverNamedInMessages_data()
{
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("named");
    // Without a port in the name, 3050, Firebird's default, is the one reported.
    QTest::newRow("host:path") << QStringLiteral("servidor:/dados/c.fdb")
                               << QStringLiteral("(\"servidor\", porta 3050)");
    QTest::newRow("host/port:path") << QStringLiteral("10.0.0.7/3051:/dados/c.fdb")
                                    << QStringLiteral("(\"10.0.0.7\", porta 3051)");
    QTest::newRow("url") << QStringLiteral("inet://servidor:3052//dados/c.fdb")
                         << QStringLiteral("(\"servidor\", porta 3052)");
    // A local path names no host, so the message ends with the generic wording and a full stop.
    QTest::newRow("local file") << QStringLiteral("/dados/c.fdb") << QStringLiteral("servidor do catálogo.");
}

void TestFbClient::serverNamedInMessages()
{
    QFETCH(QString, database);
    QFETCH(QString, named);
    // A network error code with SQLSTATE 08006 and the server's own text, built by hand so that no
    // server is needed.
    db::DbError e(int(isc_network_error), QStringLiteral("08006"),
                  QStringLiteral("Unable to complete network request to host"));
    // The second argument decides the meaning: true reads as the server being unreachable, and
    // false as a connection that was lost.
    e.setOrigin(database, true);
    QVERIFY(e.isUnreachable() && !e.isLostConnection());
    QVERIFY2(describe(e).startsWith(QStringLiteral("Não foi possível contactar o servidor do catálogo")),
             qPrintable(describe(e)));
    QVERIFY2(describe(e).contains(named), qPrintable(describe(e)));
    e.setOrigin(database, false);
    QVERIFY(e.isLostConnection() && !e.isUnreachable());
    QVERIFY2(describe(e).startsWith(QStringLiteral("Perdeu-se a ligação ao servidor do catálogo")),
             qPrintable(describe(e)));
    // The server's text is appended after the Portuguese message, following "Detalhe: ".
    QVERIFY2(describe(e).endsWith(QStringLiteral("Detalhe: Unable to complete network request to host")),
             qPrintable(describe(e)));
}

// Runs the tests without a GUI application. Including the moc file is needed because the Q_OBJECT
// class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestFbClient)
#include "tst_fbclient.moc"
