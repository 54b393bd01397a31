// The dataset's rules against a real catalogue: moving, states, saving on navigation, refusing
// rules, cancel, database errors, master-detail, and two users on one row. Each runs over both
// ways of reading rows: a table moved through by key, and a result read whole.
#include "data/db/dataset.h"
#include "tests/support/testcatalogue.h"

#include <QSignalSpy>
#include <QTest>

#include <atomic>
#include <thread>

using namespace tal;
using State = Dataset::State;

// Action selects which dataset call guardsPerState makes; Q_DECLARE_METATYPE lets it be a test
// data column.
enum class Action { Append, Edit, Remove, Post, Cancel };
Q_DECLARE_METATYPE(Action)

class TestDataset : public QObject {
    Q_OBJECT

private slots:
    // Each row here runs every test once, read through QFETCH_GLOBAL in init.
    void initTestCase_data();
    void init();
    void cleanup();

    void navigation();
    void emptyTable();
    void guardsPerState_data();
    void guardsPerState();
    void navigationSavesAChangedRow();
    void navigationAbandonsAnUntouchedNewRow();
    void refusingRuleKeepsTheRow();
    void cancelRestoresValues();
    void databaseErrorKeepsTheRow();
    void insertRelocatesToTheNewKey();
    void updateWritesOnlyChangedColumns();
    void savingARowDeletedElsewhereFails();
    void deleteMovesToANeighbour();
    void detailFollowsItsMaster();
    void twoUsersSavingTheSameFieldLoseNothing();
    void memoChangedElsewhereIsNotOverwritten();

private:
    /// Opens `ds` over its whole table the way this run reads rows.
    void open(Dataset &ds) const;
    // Set in init from the global data row; open uses it to choose how rows are read.
    bool movesByKey_ = true;
    int addContact(const QString &name);
    // cleanup resets these in reverse order: the dataset first, then its connection, then the
    // catalogue.
    std::unique_ptr<test::TestCatalogue> cat_;
    std::unique_ptr<db::Connection> app_;
    std::unique_ptr<Dataset> ds_;
};

void TestDataset::initTestCase_data()
{
    QTest::addColumn<bool>("movesByKey");
    QTest::newRow("table moved by key") << true;
    QTest::newRow("result read whole") << false;
}

void TestDataset::open(Dataset &ds) const
{
    // Both modes order by id, so every test sees the rows in the same order.
    if (movesByKey_)
        ds.openTable();
    else
        ds.openQuery(QStringLiteral("select * from ") + ds.table() + QStringLiteral(" order by id"));
}

void TestDataset::init()
{
    QFETCH_GLOBAL(bool, movesByKey);
    movesByKey_ = movesByKey;
    cat_ = std::make_unique<test::TestCatalogue>();
    // The dataset works through this connection, while `cat_->connection()` plays the other user
    // whose changes the dataset did not make.
    app_ = cat_->connect();
    ds_ = std::make_unique<Dataset>(*app_, QStringLiteral("contactos"), QStringLiteral("ID"));
}

void TestDataset::cleanup()
{
    ds_.reset();
    app_.reset();
    cat_.reset();
}

int TestDataset::addContact(const QString &name)
{
    // The key is passed as 0 and the stored key is read back through "returning". The tests expect
    // keys to rise in insert order (see b + 1 below).
    return cat_->connection()
        .execute(QStringLiteral("insert into contactos (id, nome) values (0, ?) returning id"), {name})
        .returning.value(0)
        .toInt();
}

void TestDataset::navigation()
{
    const int a = addContact(QStringLiteral("Ana")), b = addContact(QStringLiteral("Bruno")),
              c = addContact(QStringLiteral("Carla"));
    open(*ds_);
    auto key = [&] { return ds_->value(QStringLiteral("ID")).toInt(); };
    QCOMPARE(ds_->state(), State::Browse);
    QCOMPARE(key(), a);
    ds_->prior(); // at the first row "<" stays
    QCOMPARE(key(), a);
    ds_->next();
    QCOMPARE(key(), b);
    ds_->last();
    QCOMPARE(key(), c);
    ds_->next(); // at the last row ">" stays
    QCOMPARE(key(), c);
    ds_->prior();
    QCOMPARE(ds_->value(QStringLiteral("NOME")).toString(), QStringLiteral("Bruno"));
    QVERIFY(ds_->locate(a));
    QCOMPARE(key(), a);
    // An unknown key returns false and leaves the current row where it was.
    QVERIFY(!ds_->locate(9999));
    QCOMPARE(key(), a);
    QCOMPARE(ds_->recordCount(), 3);

    // A row added elsewhere shows up when the dataset moves again (once read again, when held).
    const int d = addContact(QStringLiteral("Duarte"));
    // A result read whole only sees the new row after refresh; a table moved by key sees it on the
    // next move.
    if (!movesByKey_)
        ds_->refresh();
    ds_->last();
    QCOMPARE(key(), d);
}

void TestDataset::emptyTable()
{
    open(*ds_);
    QVERIFY(ds_->isEmpty());
    QCOMPARE(ds_->recordCount(), 0);
    // On an empty table every move and remove does nothing and throws nothing.
    ds_->first();
    ds_->next();
    ds_->last();
    ds_->remove();
    QCOMPARE(ds_->state(), State::Browse);
    // "Editar" on an empty table starts a new row.
    ds_->edit();
    QCOMPARE(ds_->state(), State::Insert);
    QVERIFY(ds_->value(QStringLiteral("ID")).isNull());
}

void TestDataset::guardsPerState_data()
{
    QTest::addColumn<State>("startIn");
    QTest::addColumn<Action>("action");
    QTest::addColumn<State>("expected");
    // rowsAfter is counted in the database through the other connection, starting from the one
    // contact added.
    QTest::addColumn<int>("rowsAfter");
    QTest::newRow("browse: append") << State::Browse << Action::Append << State::Insert << 1;
    QTest::newRow("browse: edit") << State::Browse << Action::Edit << State::Edit << 1;
    QTest::newRow("browse: post does nothing") << State::Browse << Action::Post << State::Browse << 1;
    QTest::newRow("browse: cancel does nothing") << State::Browse << Action::Cancel << State::Browse << 1;
    // A remove in browse state deletes the only row, leaving 0.
    QTest::newRow("browse: remove") << State::Browse << Action::Remove << State::Browse << 0;
    QTest::newRow("edit: append does nothing") << State::Edit << Action::Append << State::Edit << 1;
    QTest::newRow("edit: remove does nothing") << State::Edit << Action::Remove << State::Edit << 1;
    QTest::newRow("insert: edit does nothing") << State::Insert << Action::Edit << State::Insert << 1;
    QTest::newRow("insert: append does nothing") << State::Insert << Action::Append << State::Insert << 1;
    QTest::newRow("insert: remove does nothing") << State::Insert << Action::Remove << State::Insert << 1;
}

void TestDataset::guardsPerState()
{
    QFETCH(State, startIn);
    QFETCH(Action, action);
    QFETCH(State, expected);
    QFETCH(int, rowsAfter);
    addContact(QStringLiteral("Ana"));
    open(*ds_);
    // Edit and Insert states are reached with edit or append before the action under test runs.
    if (startIn == State::Edit)
        ds_->edit();
    if (startIn == State::Insert)
        ds_->append();
    switch (action) {
    case Action::Append:
        ds_->append();
        break;
    case Action::Edit:
        ds_->edit();
        break;
    case Action::Remove:
        ds_->remove();
        break;
    case Action::Post:
        ds_->post();
        break;
    case Action::Cancel:
        ds_->cancel();
        break;
    }
    QCOMPARE(ds_->state(), expected);
    QCOMPARE(cat_->connection().scalar(QStringLiteral("select count(*) from contactos")).toInt(), rowsAfter);
}

void TestDataset::navigationSavesAChangedRow()
{
    const int a = addContact(QStringLiteral("Ana"));
    const int b = addContact(QStringLiteral("Bruno"));
    open(*ds_);
    int rulesRun = 0;
    // Counts how many times the before-post rule runs.
    ds_->addBeforePost([&](Dataset &) { ++rulesRun; });
    ds_->edit();
    ds_->setValue(QStringLiteral("NOME"), QStringLiteral("Ana Maria"));
    // Moving from a changed row saves it first, running the rule once, and then moves.
    ds_->next();
    QCOMPARE(rulesRun, 1);
    QCOMPARE(ds_->state(), State::Browse);
    QCOMPARE(ds_->value(QStringLiteral("ID")).toInt(), b);
    QCOMPARE(cat_->connection().scalar(QStringLiteral("select nome from contactos where id = ?"), {a}).toString(),
             QStringLiteral("Ana Maria"));

    // An edit that changed nothing is abandoned without a write or a rule.
    ds_->edit();
    // An edit with no setValue lets prior move without a save, so the count stays 1.
    ds_->prior();
    QCOMPARE(rulesRun, 1);
    QCOMPARE(ds_->value(QStringLiteral("ID")).toInt(), a);
}

void TestDataset::navigationAbandonsAnUntouchedNewRow()
{
    const int a = addContact(QStringLiteral("Ana"));
    open(*ds_);
    ds_->append();
    QCOMPARE(ds_->state(), State::Insert);
    // A new row with no values set is dropped when the dataset moves, and the row before it
    // becomes current.
    ds_->prior();
    QCOMPARE(ds_->state(), State::Browse);
    QCOMPARE(ds_->value(QStringLiteral("ID")).toInt(), a);
    QCOMPARE(cat_->connection().scalar(QStringLiteral("select count(*) from contactos")).toInt(), 1);
}

void TestDataset::refusingRuleKeepsTheRow()
{
    addContact(QStringLiteral("Ana"));
    open(*ds_);
    // The rule refuses any row whose NOME is null.
    ds_->addBeforePost([](Dataset &ds) {
        if (ds.value(QStringLiteral("NOME")).isNull())
            throw Refusal{};
    });
    ds_->append();
    ds_->setValue(QStringLiteral("MORADA"), QStringLiteral("Rua da Prata, 12"));
    // The Refusal thrown by the rule comes out of next itself.
    QVERIFY_THROWS_EXCEPTION(Refusal, ds_->next()); // the move does not happen
    QCOMPARE(ds_->state(), State::Insert);
    QCOMPARE(ds_->value(QStringLiteral("MORADA")).toString(), QStringLiteral("Rua da Prata, 12"));
    QCOMPARE(cat_->connection().scalar(QStringLiteral("select count(*) from contactos")).toInt(), 1);

    ds_->setValue(QStringLiteral("NOME"), QStringLiteral("Bruno"));
    // Once NOME is set the rule passes, the save goes through, and the value set earlier is kept.
    ds_->post();
    QCOMPARE(ds_->state(), State::Browse);
    QCOMPARE(ds_->value(QStringLiteral("MORADA")).toString(), QStringLiteral("Rua da Prata, 12"));
}

void TestDataset::cancelRestoresValues()
{
    const int a = addContact(QStringLiteral("Ana"));
    addContact(QStringLiteral("Bruno"));
    open(*ds_);
    ds_->edit();
    ds_->setValue(QStringLiteral("NOME"), QStringLiteral("Outra"));
    // During an edit, oldValue keeps the value as it was read.
    QCOMPARE(ds_->oldValue(QStringLiteral("NOME")).toString(), QStringLiteral("Ana"));
    ds_->cancel();
    QCOMPARE(ds_->value(QStringLiteral("NOME")).toString(), QStringLiteral("Ana"));

    ds_->next();
    ds_->append();
    ds_->setValue(QStringLiteral("NOME"), QStringLiteral("Nova"));
    ds_->cancel(); // the new row disappears; the row before it is current again
    QCOMPARE(ds_->value(QStringLiteral("NOME")).toString(), QStringLiteral("Bruno"));
    // The contact that was edited and then cancelled is still there.
    QVERIFY(ds_->locate(a));
    QCOMPARE(cat_->connection().scalar(QStringLiteral("select count(*) from contactos")).toInt(), 2);
}

void TestDataset::databaseErrorKeepsTheRow()
{
    // A check constraint gives the database a value of its own to refuse.
    cat_->connection().executeImmediate(
        QStringLiteral("alter table contactos add constraint contacto2_recusado check (contacto2 <> 'recusado')"));
    open(*ds_);
    ds_->append();
    ds_->setValue(QStringLiteral("NOME"), QStringLiteral("Ana"));
    ds_->setValue(QStringLiteral("CONTACTO1"), QString(60, QLatin1Char('9'))); // the column holds 50
    // Too long for its column: refused before anything is written.
    QVERIFY_THROWS_EXCEPTION(Warning, ds_->post());
    QCOMPARE(ds_->state(), State::Insert);
    QCOMPARE(ds_->value(QStringLiteral("CONTACTO1")).toString().size(), 60);
    ds_->setValue(QStringLiteral("CONTACTO1"), QStringLiteral("912345678"));
    ds_->setValue(QStringLiteral("CONTACTO2"), QStringLiteral("recusado"));
    // The database refuses it: the row keeps its state and values.
    QVERIFY_THROWS_EXCEPTION(db::DbError, ds_->post());
    QCOMPARE(ds_->state(), State::Insert);
    QCOMPARE(ds_->value(QStringLiteral("NOME")).toString(), QStringLiteral("Ana"));
    QCOMPARE(ds_->value(QStringLiteral("CONTACTO2")).toString(), QStringLiteral("recusado"));
    // A null CONTACTO2 passes, since an SQL check that gives unknown does not refuse the row.
    ds_->setValue(QStringLiteral("CONTACTO2"), QVariant());
    ds_->post();
    QCOMPARE(ds_->value(QStringLiteral("NOME")).toString(), QStringLiteral("Ana"));
}

void TestDataset::insertRelocatesToTheNewKey()
{
    addContact(QStringLiteral("Ana"));
    const int b = addContact(QStringLiteral("Bruno"));
    open(*ds_);
    ds_->append();
    ds_->setValue(QStringLiteral("NOME"), QStringLiteral("Carla"));
    ds_->post();
    // lastSavedKey returns the key the database gave the new row: b + 1 here, as keys follow
    // insert order.
    QCOMPARE(ds_->lastSavedKey(), b + 1);
    QCOMPARE(ds_->value(QStringLiteral("ID")).toInt(), b + 1);
    QCOMPARE(ds_->value(QStringLiteral("NOME")).toString(), QStringLiteral("Carla"));

    // An edited row stays current after its save.
    ds_->first();
    // An edit on the first row, to check that the edited row stays current after its save.
    ds_->edit();
    ds_->setValue(QStringLiteral("EMAIL"), QStringLiteral("ana@exemplo.pt"));
    ds_->post();
    QCOMPARE(ds_->value(QStringLiteral("NOME")).toString(), QStringLiteral("Ana"));
    QCOMPARE(ds_->value(QStringLiteral("EMAIL")).toString(), QStringLiteral("ana@exemplo.pt"));
}

void TestDataset::updateWritesOnlyChangedColumns()
{
    const int a = addContact(QStringLiteral("Ana"));
    open(*ds_);
    ds_->edit();
    ds_->setValue(QStringLiteral("MORADA"), QStringLiteral("Rua Nova"));
    // Meanwhile another user changes a column this row did not touch.
    cat_->connection().execute(QStringLiteral("update contactos set email = ? where id = ?"),
                               {QStringLiteral("ana@outro.pt"), a});
    // Only MORADA is written, so the email set meanwhile survives, and the row shown after the
    // save is the one read back from the database.
    ds_->post();
    QCOMPARE(ds_->value(QStringLiteral("EMAIL")).toString(), QStringLiteral("ana@outro.pt"));
    QCOMPARE(ds_->value(QStringLiteral("MORADA")).toString(), QStringLiteral("Rua Nova"));
}

void TestDataset::savingARowDeletedElsewhereFails()
{
    const int a = addContact(QStringLiteral("Ana"));
    open(*ds_);
    ds_->edit();
    ds_->setValue(QStringLiteral("MORADA"), QStringLiteral("Rua Nova"));
    cat_->connection().execute(QStringLiteral("delete from contactos where id = ?"), {a});
    // A row deleted by the other connection makes post throw RowDeleted, keeping the Edit state
    // and the values typed.
    QVERIFY_THROWS_EXCEPTION(RowDeleted, ds_->post());
    QCOMPARE(ds_->state(), State::Edit);
    QCOMPARE(ds_->value(QStringLiteral("MORADA")).toString(), QStringLiteral("Rua Nova"));
}

void TestDataset::deleteMovesToANeighbour()
{
    addContact(QStringLiteral("Ana"));
    const int b = addContact(QStringLiteral("Bruno"));
    const int c = addContact(QStringLiteral("Carla"));
    open(*ds_);
    ds_->next();
    // Removing the middle row makes the next row, c, current.
    ds_->remove();
    QCOMPARE(ds_->value(QStringLiteral("ID")).toInt(), c);
    ds_->remove(); // the last row: the previous one becomes current
    QCOMPARE(ds_->value(QStringLiteral("NOME")).toString(), QStringLiteral("Ana"));
    QVERIFY(!ds_->locate(b));
}

void TestDataset::detailFollowsItsMaster()
{
    auto &c = cat_->connection();
    // Two coins, with history rows only for coin1.
    const int coin1 = c.execute(QStringLiteral("insert into moeda (id) values (0) returning id")).returning[0].toInt();
    const int coin2 = c.execute(QStringLiteral("insert into moeda (id) values (0) returning id")).returning[0].toInt();
    for (double v : {10.0, 2.5})
        c.execute(QStringLiteral("insert into historico_moeda (id, cod_moeda, valor_comercial) values (0, ?, ?)"),
                  {coin1, v});
    Dataset coins(*app_, QStringLiteral("moeda"), QStringLiteral("ID"));
    Dataset history(*app_, QStringLiteral("historico_moeda"), QStringLiteral("ID"));
    // Set before the detail is opened.
    history.setAfterPost(Dataset::AfterPost::Rerun);
    open(coins);
    // The "?" is bound to the master's ID, so the detail holds only the current coin's history.
    history.openDetail(coins, QStringLiteral("ID"),
                       QStringLiteral("Select * from historico_moeda where cod_moeda=? order by id"));
    // Watches for the detail's rows being reloaded.
    QSignalSpy reset(&history, &Dataset::rowsReset);
    QCOMPARE(history.rowCount(), 2);
    coins.next();
    QCOMPARE(coins.value(QStringLiteral("ID")).toInt(), coin2);
    QCOMPARE(history.rowCount(), 0);
    QVERIFY(reset.count() >= 1);

    // A changed history row is saved before the master moves.
    history.append();
    history.setValue(QStringLiteral("COD_MOEDA"), coin2);
    history.setValue(QStringLiteral("QTD"), 3);
    // Moving the master saves the pending history row first, so coin2 now has a row with QTD 3.
    coins.first();
    QCOMPARE(c.scalar(QStringLiteral("select qtd from historico_moeda where cod_moeda = ?"), {coin2}).toInt(), 3);
    // After the move the detail shows coin1's two rows.
    QCOMPARE(history.rowCount(), 2);
    // A coin in insert state has no key yet, so its detail is empty.
    coins.append(); // a new item has no history
    QCOMPARE(history.rowCount(), 0);
}

void TestDataset::twoUsersSavingTheSameFieldLoseNothing()
{
    // Two collectors, each on a connection of their own, add 1 to the same field of the same row as
    // fast as they can. Every save either counts or is refused with a message; none is lost.
    const int id = addContact(QStringLiteral("0"));
    // 150 attempts per thread, 300 in all.
    constexpr int kAttempts = 150;
    // The counters are atomic because both threads add to them.
    std::atomic<int> saved = 0;
    std::atomic<int> stale = 0;
    std::atomic<int> busy = 0;
    const auto collector = [&] {
        // Each thread has its own connection and dataset; only the counters and the catalogue are
        // shared.
        std::unique_ptr<db::Connection> connection = cat_->connect();
        Dataset ds(*connection, QStringLiteral("contactos"), QStringLiteral("ID"));
        open(ds);
        for (int i = 0; i < kAttempts; ++i) {
            // Each attempt rereads the row, so the increment starts from the latest stored value.
            ds.refresh();
            ds.edit();
            ds.setValue(QStringLiteral("NOME"), QString::number(ds.value(QStringLiteral("NOME")).toInt() + 1));
            try {
                ds.post();
                ++saved;
            } catch (const StaleRow &) {
                ++stale;
                ds.cancel();
            } catch (const db::DbError &e) {
                // describe must turn the engine error into a message of its own, not one that
                // starts with the raw engine text.
                QVERIFY2(!describe(e).startsWith(e.text()), qPrintable(e.text())); // a collector's message
                ++busy;
                ds.cancel();
            }
        }
    };
    std::thread first(collector);
    std::thread second(collector);
    first.join();
    second.join();
    const int stored =
        cat_->connection().scalar(QStringLiteral("select nome from contactos where id = ?"), {id}).toString().toInt();
    qInfo("attempted %d, saved %d, refused as changed by the other %d, refused while the other held the row %d, "
          "lost %d",
          2 * kAttempts, saved.load(), stale.load(), busy.load(), saved.load() - stored);
    // Every attempt is either saved or refused.
    QCOMPARE(saved + stale + busy, 2 * kAttempts);
    // The value started at "0" and each save adds 1, so the stored value equals the saves only if
    // no save overwrote another.
    QCOMPARE(stored, saved.load());
}

void TestDataset::memoChangedElsewhereIsNotOverwritten()
{
    // The check compares what was read with what is stored now, notes (a text blob) included.
    const int id = addContact(QStringLiteral("Ana"));
    // A 40000-character note makes the check compare a large text blob.
    cat_->connection().execute(QStringLiteral("update contactos set obs = ? where id = ?"),
                               {QString(40000, QLatin1Char('x')), id});
    open(*ds_);
    ds_->edit();
    ds_->setValue(QStringLiteral("OBS"), QStringLiteral("as minhas notas"));
    cat_->connection().execute(QStringLiteral("update contactos set obs = ? where id = ?"),
                               {QStringLiteral("as notas do outro"), id});
    // The note changed after it was read, so the save is refused and the other user's text stays
    // stored.
    QVERIFY_THROWS_EXCEPTION(StaleRow, ds_->post());
    QCOMPARE(ds_->state(), Dataset::State::Edit);
    QCOMPARE(cat_->connection().scalar(QStringLiteral("select obs from contactos where id = ?"), {id}).toString(),
             QStringLiteral("as notas do outro"));
    ds_->cancel();
    // After rereading the row, the same edit saves.
    ds_->refresh();
    ds_->edit();
    ds_->setValue(QStringLiteral("OBS"), QStringLiteral("as minhas notas"));
    ds_->post();
    QCOMPARE(cat_->connection().scalar(QStringLiteral("select obs from contactos where id = ?"), {id}).toString(),
             QStringLiteral("as minhas notas"));
}

QTEST_GUILESS_MAIN(TestDataset)
#include "tst_dataset.moc"
