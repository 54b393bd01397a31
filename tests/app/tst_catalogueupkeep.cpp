// A catalogue made elsewhere, without the rules that keep a new one's data sound, brought up to
// date at the login of a user who may change it: what is added, what its data keeps out, the
// repair the collector may ask for, and two collectors saving items with one personal code at the
// same moment.
#include "app/catalogueupkeep.h"
#include "data/catalogue/catalogue.h"
#include "data/catalogue/inventory.h"
#include "data/db/errors.h"
#include "records/Umoeda.h"
#include "tests/support/fakemessages.h"
#include "tests/support/testcatalogue.h"
#include "tests/support/typing.h"

#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <thread>

using namespace tal;

namespace {

/// A catalogue as another program made it: the tables with their keys, filled by key triggers and
/// generators of names of its own, and none of the indexes, foreign keys or other triggers. Made
/// once per run; every test takes a copy.
class OlderCatalogue {
public:
    // Copies the catalogue made once by made() into this test's own temporary directory, so no
    // test sees another's data; the copy is made readable and writable by its owner before the
    // connection points at it.
    OlderCatalogue() : path_(dir_.filePath(QStringLiteral("antigo.fdb")))
    {
        if (!QFile::copy(made(), path_))
            qFatal("cannot copy the older catalogue");
        QFile::setPermissions(path_, QFile::ReadOwner | QFile::WriteOwner);
        connection_.setDatabase(path_);
    }
    // Errors from dropping are swallowed, as a destructor must not throw.
    ~OlderCatalogue()
    {
        try {
            connection_.dropDatabase();
        } catch (const std::exception &) {
        }
    }
    const QString &path() const { return path_; }
    db::Connection &connection() { return connection_; }
    // A further connection to the same file, for a second collector at work meanwhile;
    // twoCollectorsSaveOneCodeAtOnce calls connect() on it before its thread starts.
    std::unique_ptr<db::Connection> connect() const
    {
        auto c = std::make_unique<db::Connection>();
        c->setDatabase(path_);
        return c;
    }
    // Appends "returning id" and gives back the key the row got; the tests pass id 0 and take the
    // key from the catalogue's key triggers.
    int insert(const QString &sql, const QVariantList &values = {})
    {
        return connection_.execute(sql + QStringLiteral(" returning id"), values).returning.value(0).toInt();
    }

private:
    // Made once per run in a static temporary directory: from the schema script only CREATE TABLE,
    // the generators and the key triggers matching the pattern are run, renamed. "GEN_MOEDA_ID"
    // becomes "G_MOEDA_ID" and "MOEDA_BI FOR" becomes "MOEDA_CHAVE FOR"; the first replace also
    // turns "GEN_ID(" into "G_ID(", which the second turns back.
    static QString made()
    {
        static QTemporaryDir dir;
        static const QString path = [] {
            const QString p = dir.filePath(QStringLiteral("modelo.fdb"));
            db::Connection::createDatabase(p, db::Credentials::fromEnvironment());
            db::Connection c;
            c.setDatabase(p);
            static const QRegularExpression keyTrigger(QStringLiteral("^CREATE TRIGGER \\w+_BI FOR"));
            const QStringList statements = catalogue::splitScript(catalogue::schemaScript());
            // A copy of each statement, since the renames change it.
            for (QString statement : statements) {
                if (statement.startsWith(QLatin1String("CREATE TABLE"))) {
                    c.executeImmediate(statement);
                } else if (statement.startsWith(QLatin1String("CREATE GENERATOR")) ||
                           keyTrigger.match(statement).hasMatch()) {
                    statement.replace(QStringLiteral("GEN_"), QStringLiteral("G_")); // GEN_ID( stays a call
                    statement.replace(QStringLiteral("G_ID("), QStringLiteral("GEN_ID("));
                    statement.replace(QStringLiteral("_BI FOR"), QStringLiteral("_CHAVE FOR"));
                    c.executeImmediate(statement);
                }
            }
            return p;
        }();
        return path;
    }

    QTemporaryDir dir_;
    QString path_;
    db::Connection connection_;
};

QStringList names(const std::vector<catalogue::SchemaRule> &rules)
{
    QStringList list;
    for (const catalogue::SchemaRule &r : rules)
        list << r.name;
    return list;
}

/// Every stored value of the tables a collector fills, in key order: what an upgrade must not touch.
QStringList storedValues(db::Connection &c)
{
    QStringList all;
    // Each row is prefixed by its table; null is written as ∅ so that it differs from an empty
    // text.
    for (const char *table : {"moeda", "nota", "historico_moeda", "historico_nota", "pais", "codigo_pessoal", "cor"})
        for (const db::Row &row :
             c.query(QStringLiteral("select * from %1 order by id").arg(QLatin1String(table))).rows) {
            QStringList values;
            for (const QVariant &v : row)
                values << (v.isNull() ? QStringLiteral("∅") : v.toString());
            all << QLatin1String(table) + QLatin1Char(':') + values.join(QLatin1Char('|'));
        }
    return all;
}

/// Code and number pairs that more than one item of `table` holds.
int repeatedNumbers(db::Connection &c, const QString &table)
{
    // Counts code and number pairs, not items: three items on one pair give 1. An empty or null
    // code or a null number is left out, so items whose codes were cleared are never repeats.
    return c
        .scalar(QStringLiteral("select count(*) from (select cod_pessoal, num_cod_pessoal from %1\n"
                               "where coalesce(cod_pessoal, '') <> '' and num_cod_pessoal is not null\n"
                               "group by 1, 2 having count(*) > 1)")
                    .arg(table))
        .toInt();
}

// All three AccessRights flags set.
const AccessRights kEverything{true, true, true};

} // namespace

class TestCatalogueUpkeep : public QObject {
    Q_OBJECT

private slots:
    void newCatalogueLacksNothing();
    void olderCatalogueGetsEveryRule();
    void dataInTheWay_data();
    void dataInTheWay();
    void twoCollectorsSaveOneCodeAtOnce_data();
    void twoCollectorsSaveOneCodeAtOnce();
    void manySavesAtOnce();
    void entryInUseIsKept_data();
    void entryInUseIsKept();
};

// A catalogue made by the script itself: nothing missing, so run() adds nothing and meets no
// obstacle.
void TestCatalogueUpkeep::newCatalogueLacksNothing()
{
    // The inventory reads what the script makes as the script's rules, whatever their form.
    test::TestCatalogue cat;
    catalogue::Upgrade upgrade(cat.connection());
    QCOMPARE(names(upgrade.missing()), QStringList{});
    const catalogue::UpgradeReport report = upgrade.run();
    QCOMPARE(report.added, QStringList{});
    QVERIFY(report.obstacles.empty());
}

// Data that blocks no rule: the upkeep adds every rule without a word, stored values stay as they
// were, and the new rules then act.
void TestCatalogueUpkeep::olderCatalogueGetsEveryRule()
{
    OlderCatalogue old;
    db::Connection &c = old.connection();
    const int portugal = old.insert(QStringLiteral("insert into pais (id, descricao) values (0, 'Portugal')"));
    const int a = old.insert(QStringLiteral("insert into codigo_pessoal (id, descricao) values (0, 'A')"));
    // cod_pessoal holds the code's key as text, hence QString::number.
    const int coin = old.insert(QStringLiteral("insert into moeda (id, cod_pais, cod_pessoal, num_cod_pessoal, cor) "
                                               "values (0, ?, ?, 1, '77')"),
                                {portugal, QString::number(a)});
    // Two items whose codes were cleared keep the numbers they had: they are not repeats.
    old.insert(QStringLiteral("insert into moeda (id, num_cod_pessoal) values (0, 1)"));
    old.insert(QStringLiteral("insert into moeda (id, num_cod_pessoal) values (0, 1)"));
    old.insert(QStringLiteral("insert into historico_moeda (id, cod_moeda, valor_comercial) values (0, ?, 12.5)"),
               {coin});
    // Every stored value before the upgrade, compared after it.
    const QStringList before = storedValues(c);

    catalogue::Upgrade upgrade(c);
    const QStringList lacking = names(upgrade.missing());
    QVERIFY(lacking.contains(QStringLiteral("MOEDA_PESSOAL_UNICO")));
    QVERIFY(lacking.contains(QStringLiteral("FK_HM_MOEDA_COMPRA")));
    QVERIFY(lacking.contains(QStringLiteral("MOEDA_NUM_COD_PESSOAL")));
    // Its keys are given by triggers of its own: the script's are not added beside them.
    QVERIFY(!lacking.contains(QStringLiteral("MOEDA_BI")));

    test::ScopedFakeMessages boxes;
    // Any message box goes to the fake boxes; none is expected here.
    keepCatalogueUpToDate(nullptr, c, kEverything);
    QCOMPARE(boxes->texts(), QStringList{});
    QCOMPARE(names(upgrade.missing()), QStringList{});
    QCOMPARE(storedValues(c), before);
    // The script's own generator is not created beside the catalogue's G_ one.
    QVERIFY(
        c.scalar(QStringLiteral("select 1 from rdb$generators where rdb$generator_name = 'GEN_MOEDA_ID'")).isNull());

    // New rows: keys from its own generators, numbers from the numbering trigger, codes checked.
    const int next =
        old.insert(QStringLiteral("insert into moeda (id, cod_pessoal) values (0, ?)"), {QString::number(a)});
    // Two further coins came after `coin`, so its own generator gives coin + 3.
    QCOMPARE(next, coin + 3);
    // The highest number of code A is 1, so the numbering trigger gives 2.
    QCOMPARE(c.scalar(QStringLiteral("select num_cod_pessoal from moeda where id = ?"), {next}).toInt(), 2);
    // Country 999 and coin 999 do not exist: the foreign keys now refuse them.
    QVERIFY_THROWS_EXCEPTION(db::DbError,
                             c.execute(QStringLiteral("insert into moeda (id, cod_pais) values (0, 999)")));
    QVERIFY_THROWS_EXCEPTION(db::DbError,
                             c.execute(QStringLiteral("insert into historico_moeda (id, cod_moeda) values (0, 999)")));

    // Once up to date, a later login adds and says nothing.
    keepCatalogueUpToDate(nullptr, c, kEverything);
    QCOMPARE(boxes->texts(), QStringList{});
}

void TestCatalogueUpkeep::dataInTheWay_data()
{
    QTest::addColumn<AccessRights>("rights");
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::newRow("repaired at the collector's yes") << kEverything << QMessageBox::Yes;
    QTest::newRow("left as it is at the collector's no") << kEverything << QMessageBox::No;
    QTest::newRow("told to a user who may only insert") << AccessRights{true, false, false} << QMessageBox::NoButton;
    QTest::newRow("not looked at for a user who may change nothing")
        << AccessRights{false, false, true} << QMessageBox::NoButton;
}

void TestCatalogueUpkeep::dataInTheWay()
{
    QFETCH(AccessRights, rights);
    QFETCH(QMessageBox::StandardButton, answer);
    OlderCatalogue old;
    db::Connection &c = old.connection();
    const int a = old.insert(QStringLiteral("insert into codigo_pessoal (id, descricao) values (0, ?)"),
                             {QStringLiteral("Grécia antiga")});
    // The code as text, the way cod_pessoal holds it.
    const QString code = QString::number(a);
    const QString insertCoin =
        QStringLiteral("insert into moeda (id, descricao_moeda, cod_pessoal, num_cod_pessoal) values (0, ?, ?, ?)");
    // Four obstacles follow: `repeat` shares code and number 1 with `first`, `lost` names country
    // 999, one history line names coin 9999 and another has moeda_compra 555.
    const int first = old.insert(insertCoin, {QStringLiteral("primeira"), code, 1});
    const int repeat = old.insert(insertCoin, {QStringLiteral("repetida"), code, 1});
    const int second = old.insert(insertCoin, {QStringLiteral("segunda"), code, 2});
    const int lost = old.insert(QStringLiteral("insert into moeda (id, cod_pais) values (0, 999)"));
    old.insert(QStringLiteral("insert into historico_moeda (id, cod_moeda) values (0, ?)"), {first});
    old.insert(QStringLiteral("insert into historico_moeda (id, cod_moeda) values (0, 9999)"));
    old.insert(QStringLiteral("insert into historico_moeda (id, cod_moeda, moeda_compra) values (0, ?, 555)"),
               {second});
    const QStringList before = storedValues(c);

    test::ScopedFakeMessages boxes;
    // Answers are queued only for the rows that expect a question.
    if (answer != QMessageBox::NoButton)
        boxes->answers = {answer};
    // The upkeep under test, with this row's rights.
    keepCatalogueUpToDate(nullptr, c, rights);

    // The listing of the four obstacles that both the warning and the question start with.
    const QString found =
        QStringLiteral("Este catálogo não tem todas as proteções de um catálogo novo do Talerium: os dados que já lá "
                       "estão impedem estas:\n\n"
                       "• 1 número pessoal repetido nas moedas: 2 moedas partilham o código pessoal e o número com "
                       "outra;\n"
                       "• 1 linha do histórico das moedas de uma moeda que já não existe;\n"
                       "• 1 moeda com um país que já não está na lista;\n"
                       "• 1 linha do histórico das moedas com uma moeda de compra que já não está na lista.\n\n"
                       "O Talerium continua a funcionar e não dá números repetidos às fichas que gravar, mas a base "
                       "de dados, sozinha, não impede estes casos.");
    // A fresh Upgrade reads what is in the catalogue now.
    catalogue::Upgrade upgrade(c);
    // Without insert or edit rights nothing is looked at: no box, and the numbering trigger is
    // still missing.
    if (!rights.insert && !rights.edit) {
        QCOMPARE(boxes->texts(), QStringList{});
        QVERIFY(names(upgrade.missing()).contains(QStringLiteral("MOEDA_NUM_COD_PESSOAL")));
        return;
    }
    // Insert only: one warning, asking for a user who may edit to log in.
    if (!rights.edit) {
        QCOMPARE(boxes->texts(),
                 QStringList{found + QStringLiteral(" Peça a um utilizador que possa editar dados que entre no "
                                                    "Talerium para os corrigir!!")});
        QCOMPARE(boxes->requests.front().kind, MessageRequest::Kind::Warning);
    } else {
        // With edit rights: a Yes/No warning defaulting to No; a Yes brings a second box with the
        // report.
        QCOMPARE(boxes->requests.size(), answer == QMessageBox::Yes ? 2 : 1);
        QCOMPARE(boxes->requests.front().kind, MessageRequest::Kind::Warning);
        QCOMPARE(boxes->requests.front().buttons, QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(boxes->requests.front().defaultButton, QMessageBox::No);
        QCOMPARE(boxes->texts().front(),
                 found + QStringLiteral("\n\nDeseja corrigi-los agora? Cada ficha que repete o código e o número de "
                                        "outra gravada antes dela recebe o número seguinte livre do seu código; os "
                                        "códigos e ligações que apontam para o que já não existe ficam vazios. "
                                        "Nenhuma ficha é apagada."));
    }

    // Left as it is: stored values unchanged, and exactly the four rules the data blocks stay
    // missing, in this order.
    if (answer != QMessageBox::Yes) {
        // Nothing stored changed; every rule the data allows is in, numbering trigger included.
        QCOMPARE(storedValues(c), before);
        QCOMPARE(names(upgrade.missing()),
                 (QStringList{QStringLiteral("MOEDA_PESSOAL_UNICO"), QStringLiteral("FK_HISTORICO_MOEDA_MOEDA"),
                              QStringLiteral("FK_MOEDA_PAIS"), QStringLiteral("FK_HM_MOEDA_COMPRA")}));
        return;
    }
    // `repeat` was saved after `first`, so it is the one renumbered: the code's highest number is
    // 2, so it gets 3.
    QCOMPARE(boxes->texts().at(1),
             QStringLiteral("Foi corrigido:\n\n"
                            "• Moeda %1, código Grécia antiga: o número 1 passou a 3;\n"
                            "• 1 linha do histórico das moedas deixou de apontar para uma ficha que já não existia;\n"
                            "• 1 moeda ficou sem um país que já não estava na lista;\n"
                            "• 1 linha do histórico das moedas ficou sem uma moeda de compra que já não estava na "
                            "lista.\n\n"
                            "O catálogo tem agora todas as proteções de um catálogo novo.")
                 .arg(repeat));
    QCOMPARE(boxes->requests.at(1).kind, MessageRequest::Kind::Information);
    QCOMPARE(names(upgrade.missing()), QStringList{});
    QCOMPARE(repeatedNumbers(c, QStringLiteral("moeda")), 0);
    auto number = [&](int id) {
        return c.scalar(QStringLiteral("select num_cod_pessoal from moeda where id = ?"), {id}).toInt();
    };
    QCOMPARE(number(first), 1); // the first saved keeps its number
    QCOMPARE(number(second), 2);
    QCOMPARE(number(repeat), 3);
    // Broken links are emptied, not deleted: 4 coins and 3 history lines remain, the one that
    // named coin 9999 with a null cod_moeda.
    QVERIFY(c.scalar(QStringLiteral("select cod_pais from moeda where id = ?"), {lost}).isNull());
    QCOMPARE(c.scalar(QStringLiteral("select count(*) from moeda")).toInt(), 4); // nothing deleted
    QCOMPARE(c.scalar(QStringLiteral("select count(*) from historico_moeda")).toInt(), 3);
    QCOMPARE(c.scalar(QStringLiteral("select count(*) from historico_moeda where cod_moeda is null")).toInt(), 1);
}

void TestCatalogueUpkeep::twoCollectorsSaveOneCodeAtOnce_data()
{
    QTest::addColumn<bool>("broughtUpToDate");
    QTest::addColumn<bool>("repeatsAlready"); // two items share a number, so the unique index cannot go in
    QTest::addColumn<int>("repeatedAfter");
    // Without the rules, the two numbers read before either save ends are the same: the fault.
    QTest::newRow("made elsewhere, as it was") << false << false << 1;
    QTest::newRow("made elsewhere, brought up to date") << true << false << 0;
    QTest::newRow("made elsewhere, with repeats left in") << true << true << 1;
}

void TestCatalogueUpkeep::twoCollectorsSaveOneCodeAtOnce()
{
    QFETCH(bool, broughtUpToDate);
    QFETCH(bool, repeatsAlready);
    QFETCH(int, repeatedAfter);
    OlderCatalogue old;
    db::Connection &c = old.connection();
    const QString code =
        QString::number(old.insert(QStringLiteral("insert into codigo_pessoal (id, descricao) values (0, 'A')")));
    if (repeatsAlready)
        for (int i = 0; i < 2; ++i)
            old.insert(QStringLiteral("insert into moeda (id, cod_pessoal, num_cod_pessoal) values (0, ?, 1)"), {code});
    // The answer No keeps any repeats, and with them the unique index stays out.
    if (broughtUpToDate) {
        test::ScopedFakeMessages boxes;
        boxes->defaultAnswer = QMessageBox::No; // the repeats stay
        keepCatalogueUpToDate(nullptr, c, kEverything);
    }
    // The signal between the threads: the other collector bumps it once its insert is made.
    c.executeImmediate(QStringLiteral("create generator test_inserted"));
    // Counted before either save, to tell when an insert has become visible.
    const int existing = c.scalar(QStringLiteral("select count(*) from moeda")).toInt();

    // The other collector's program saves an item with the code, numbering it as the coin form
    // does (the highest number of the code plus one), and holds its write open for a moment.
    std::unique_ptr<db::Connection> other = old.connect();
    other->connect();
    // The other collector computes max + 1, inserts, bumps test_inserted, then busy-waits 1.5 s
    // inside the same execute block, keeping its insert uncommitted. Generators stand outside
    // transactions, so the loop below sees the bump at once.
    std::thread otherCollector([&] {
        try {
            other->execute(
                QStringLiteral("execute block (code varchar(80) = ?) as declare t timestamp; declare n bigint; begin "
                               "insert into moeda (id, descricao_moeda, cod_pessoal, num_cod_pessoal) values (0, "
                               "'dele', :code, (select coalesce(max(num_cod_pessoal), 0) + 1 from moeda where "
                               "cod_pessoal = :code)); "
                               "n = gen_id(test_inserted, 1); t = cast('now' as timestamp); "
                               "while (datediff(millisecond from t to cast('now' as timestamp)) < 1500) do t = t; end"),
                {code});
        } catch (const db::DbError &e) {
            qWarning("other collector: %s", qPrintable(e.text()));
        }
    });
    while (c.scalar(QStringLiteral("select gen_id(test_inserted, 0) from rdb$database")).toInt() == 0)
        std::this_thread::yield();

    // This collector saves a coin with the same code in the coin form meanwhile.
    db::Connection program;
    program.setDatabase(old.path());
    test::ScopedFakeMessages boxes;
    {
        // The form lives in this block, so it is gone before the counts are checked.
        TFmoeda form(program);
        form.show();
        QTest::mouseClick(form.findChild<QPushButton *>(QStringLiteral("cxButton5")), Qt::LeftButton);
        test::typeText(form.findChild<QWidget *>(QStringLiteral("cxTextEdit1")), QStringLiteral("minha"));
        auto *codes = form.findChild<QComboBox *>(QStringLiteral("cxDBLookupComboBox3"));
        const int at = codes->findText(QStringLiteral("A"));
        QVERIFY(at >= 0);
        codes->setCurrentIndex(at);
        // setCurrentIndex does not emit activated, which only a user's choice emits, so it is
        // emitted by hand for the form to react as to a pick.
        emit codes->activated(at);
        // The other insert not yet visible here means this save overlaps its open transaction; it
        // is checked only after the join, so a failure never leaves the thread running.
        const bool stillOpen = c.scalar(QStringLiteral("select count(*) from moeda")).toInt() == existing;
        QTest::mouseClick(form.findChild<QPushButton *>(QStringLiteral("cxButton7")), Qt::LeftButton);
        otherCollector.join();
        QVERIFY2(stillOpen, "the other save was over before this one began");
    }
    // Neither save brought up a message.
    QCOMPARE(boxes->texts(), QStringList{});
    QCOMPARE(c.scalar(QStringLiteral("select count(*) from moeda")).toInt(), existing + 2);
    QCOMPARE(repeatedNumbers(c, QStringLiteral("moeda")), repeatedAfter);
    // Up to date: the new items take 1 and 2, or 2 and 3 when two items already hold 1.
    if (broughtUpToDate) // the two new items took the next two numbers, one each
        QCOMPARE(c.query(QStringLiteral("select num_cod_pessoal from moeda where descricao_moeda in ('dele', 'minha') "
                                        "order by 1"))
                     .rows,
                 (std::vector<db::Row>{{repeatsAlready ? 2 : 1}, {repeatsAlready ? 3 : 2}}));
}

void TestCatalogueUpkeep::manySavesAtOnce()
{
    // Two collectors saving items of one code as fast as they can, each through a connection of
    // its own, in a catalogue brought up to date: every number once.
    OlderCatalogue old;
    const QString code =
        QString::number(old.insert(QStringLiteral("insert into codigo_pessoal (id, descricao) values (0, 'A')")));
    test::ScopedFakeMessages boxes;
    keepCatalogueUpToDate(nullptr, old.connection(), kEverything);
    QCOMPARE(boxes->texts(), QStringList{});
    constexpr int kEach = 40;
    // Atomic, as both threads count into it.
    std::atomic<int> refused = 0;
    auto collector = [&] {
        std::unique_ptr<db::Connection> mine = old.connect();
        // A refused insert is made again, so each thread saves exactly kEach items.
        for (int saved = 0; saved < kEach;) {
            try {
                mine->execute(QStringLiteral("insert into moeda (id, cod_pessoal, num_cod_pessoal) values (0, ?, "
                                             "(select coalesce(max(num_cod_pessoal), 0) + 1 from moeda where "
                                             "cod_pessoal = ?))"),
                              {code, code});
                ++saved;
            } catch (const db::DbError &) {
                ++refused; // told to save again, as the collector would
            }
        }
    };
    std::thread one(collector), two(collector);
    one.join();
    two.join();
    db::Connection &c = old.connection();
    QCOMPARE(c.scalar(QStringLiteral("select count(*) from moeda")).toInt(), 2 * kEach);
    QCOMPARE(repeatedNumbers(c, QStringLiteral("moeda")), 0);
    // 80 items of one code, no repeated pair and a highest number of 80: the numbers are exactly 1
    // to 80.
    QCOMPARE(c.scalar(QStringLiteral("select max(num_cod_pessoal) from moeda")).toInt(), 2 * kEach);
    qInfo("saves refused and made again: %d", refused.load());
}

// Lookup tables each with a statement that uses an entry, in a script-made catalogue and in one
// brought up to date.
void TestCatalogueUpkeep::entryInUseIsKept_data()
{
    QTest::addColumn<bool>("older");
    QTest::addColumn<QString>("lookup");
    QTest::addColumn<QString>("use"); // a statement giving the entry (the parameter) to a row
    QTest::newRow("a country, new catalogue")
        << false << QStringLiteral("pais") << QStringLiteral("insert into nota (id, cod_pais) values (0, ?)");
    QTest::newRow("a currency of a value, new catalogue")
        << false << QStringLiteral("moeda_utilizada")
        << QStringLiteral("insert into historico_nota (id, nota_valor_comercial) values (0, ?)");
    QTest::newRow("a colour held as text, new catalogue")
        << false << QStringLiteral("cor") << QStringLiteral("insert into moeda (id, cor) values (0, ?)");
    QTest::newRow("a storage place held as text, new catalogue")
        << false << QStringLiteral("localizacao")
        << QStringLiteral("insert into historico_moeda (id, localizacao_moeda) values (0, ?)");
    QTest::newRow("a country, catalogue brought up to date")
        << true << QStringLiteral("pais") << QStringLiteral("insert into moeda (id, cod_pais) values (0, ?)");
    QTest::newRow("a personal code, catalogue brought up to date")
        << true << QStringLiteral("codigo_pessoal")
        << QStringLiteral("insert into nota (id, cod_pessoal) values (0, ?)");
}

void TestCatalogueUpkeep::entryInUseIsKept()
{
    QFETCH(bool, older);
    QFETCH(QString, lookup);
    QFETCH(QString, use);
    std::unique_ptr<test::TestCatalogue> fresh;
    std::unique_ptr<OlderCatalogue> old;
    db::Connection *c = nullptr;
    test::ScopedFakeMessages boxes;
    // The older catalogue is brought up to date first, so its protections come from the upkeep.
    if (older) {
        old = std::make_unique<OlderCatalogue>();
        c = &old->connection();
        keepCatalogueUpToDate(nullptr, *c, kEverything);
    } else {
        fresh = std::make_unique<test::TestCatalogue>();
        c = &fresh->connection();
    }
    auto add = [&](const QString &text) {
        return c
            ->execute(QStringLiteral("insert into %1 (id, descricao) values (0, ?) returning id").arg(lookup), {text})
            .returning.value(0)
            .toInt();
    };
    const int used = add(QStringLiteral("em uso"));
    const int unused = add(QStringLiteral("livre"));
    // Columns that hold the entry's key as text take it as a string; the others take the number.
    const bool asText = use.contains(QLatin1String("cor")) || use.contains(QLatin1String("localizacao")) ||
                        use.contains(QLatin1String("cod_pessoal"));
    c->execute(use, {asText ? QVariant(QString::number(used)) : QVariant(used)});

    // Deleting or renumbering the entry in use is refused, with the collector's message.
    for (const QString &change :
         {QStringLiteral("delete from %1 where id = ?"), QStringLiteral("update %1 set id = id + 1000 where id = ?")}) {
        try {
            c->execute(change.arg(lookup), {used});
            QFAIL(qPrintable(QStringLiteral("not refused: ") + change));
        } catch (const db::DbError &e) {
            QVERIFY2(describe(e).startsWith(QStringLiteral(
                         "Este registo está a ser usado noutras fichas: não pode ser eliminado nem mudar de número "
                         "enquanto o usarem. Os seus dados continuam no ecrã!!")),
                     qPrintable(describe(e)));
        }
    }
    // Both entries are still there after the refusals.
    QCOMPARE(c->scalar(QStringLiteral("select count(*) from %1").arg(lookup)).toInt(), 2);
    // Its description may change; an entry nobody uses goes.
    c->execute(QStringLiteral("update %1 set descricao = 'outra' where id = ?").arg(lookup), {used});
    // An unused entry deletes: exactly one row affected.
    QCOMPARE(c->execute(QStringLiteral("delete from %1 where id = ?").arg(lookup), {unused}).affected, 1);
}

QTEST_MAIN(TestCatalogueUpkeep)
#include "tst_catalogueupkeep.moc"
